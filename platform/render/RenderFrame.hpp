// The plain description of one frame that a render backend draws: camera, light, mesh
// instances, lines, sprites, particles, text, debug shapes and screen UI.
//
// It knows nothing of scene objects: the scene collection fills it each frame and a backend
// reads it. Every list is cleared with Clear() and keeps its storage, so a steady frame
// allocates nothing. Strings live in one shared character buffer, referred to by offset.
#pragma once

#include "platform/core/Math.hpp"
#include "platform/render/CameraMath.hpp"
#include "platform/render/FontAtlas.hpp"
#include "platform/render/Mat4.hpp"
#include "platform/render/Mesh.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

using TextureId = std::uint32_t;
namespace textures {
constexpr TextureId kWhite = 0;       ///< Plain white: untextured sprites, lines, UI rectangles.
constexpr TextureId kCircle = 1;      ///< Soft-edged white disc: particles, marks.
constexpr TextureId kFont = 2;        ///< The font atlas (white, coverage in alpha).
constexpr TextureId kFirstLoaded = 3; ///< Textures a backend loads from files start here.
} // namespace textures

struct DirectionalLight {
    Vec3 direction{0.3f, -1.0f, 0.45f}; ///< Direction the light travels (normalised by the backend).
    Rgba color{1, 1, 1, 1};
    float intensity = 0.75f;
    Rgba ambient{0.45f, 0.45f, 0.5f, 1}; ///< Light from the sky, on surfaces facing up.
    /// Light bounced from below, on surfaces facing down; between the two on the sides.
    Rgba groundAmbient{0.45f, 0.45f, 0.5f, 1};
    /// Opaque meshes cast shadows of this light onto each other (a backend that draws may
    /// still have them switched off).
    bool shadows = false;
    /// Half the width of the shadows' soft edge, world units.
    float shadowSoftness = 0.06f;
};

/// A mesh placed in the world. Colour alpha below 1 draws it blended, after opaque meshes.
struct MeshInstance {
    MeshId mesh = meshes::kCube;
    Mat4 world;
    Rgba color;
    /// Strength (0 to 1) of a faint world-space checker on the faces that look up, so that
    /// motion over a plain field reads.
    float pattern = 0;
    /// A silhouette of this colour drawn around the mesh (alpha 0: none), `outlineWidth`
    /// world units wide. Meant for closed meshes centred on their origin (cube, sphere).
    Rgba outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
    /// Drawn into the shadow map. A floor that nothing stands under is better left out: it
    /// receives shadows all the same, and drawing it into the map costs most of the map.
    bool castShadows = true;
};

/// A polyline drawn as a camera-facing ribbon. Points are world positions in
/// RenderFrame::linePoints[firstPoint, firstPoint + pointCount). Width and colour are
/// interpolated along the line's length.
struct LineItem {
    std::uint32_t firstPoint = 0;
    std::uint32_t pointCount = 0;
    float startWidth = 1, endWidth = 1; ///< World units.
    Rgba startColor, endColor;
    /// Dash and gap lengths along the line, world units; solid unless both are above 0.
    float dash = 0, gap = 0;
};

/// A textured quad of `size` world units, centred on the origin of `world`, in its local
/// x-y plane; visible from both sides.
struct SpriteItem {
    Mat4 world;
    Vec2 size{1, 1};
    Rgba color;
    TextureId texture = textures::kWhite;
};

/// A camera-facing disc.
struct ParticleItem {
    Vec3 position;
    float size = 0.1f; ///< Diameter, world units.
    Rgba color;
};

/// A run of characters in RenderFrame::chars.
struct TextRef {
    std::uint32_t offset = 0, length = 0;
};

/// Text in the local x-y plane of `world` (world labels) or in screen pixels (UI, where
/// `world` is ignored). `fontSize` is the line height in those units.
struct TextItem {
    TextRef text;
    Mat4 world;
    Vec2 rectMin, rectMax; ///< Layout rectangle; an empty one centres on its point.
    float fontSize = 1;
    TextAlign anchor = TextAlign::Center;
    Rgba color;
    Rgba outlineColor{0, 0, 0, 0}; ///< Alpha 0: no outline.
    float outlineWidth = 0;        ///< Fraction of the line height.
};

struct DebugLineItem {
    Vec3 a, b;
    Rgba color;
};

enum class DebugShapeKind { Box, Sphere };
struct DebugShape {
    DebugShapeKind kind = DebugShapeKind::Box;
    bool wire = true;
    Vec3 center;
    Quat rotation;
    Vec3 size{1, 1, 1}; ///< Box: edge lengths; sphere: x is the radius.
    Rgba color;
};

/// How an image shows a fill amount below 1: from the left edge across, from the bottom edge
/// up, or around its centre.
enum class FillDirection { Across, Up, Around };

/// One screen-space UI element, in drawing order (first drawn first, so later ones lie on
/// top). Coordinates are target pixels, origin bottom-left.
struct UiItem {
    enum class Kind { Rect, Text };
    Kind kind = Kind::Rect;
    Vec2 min, max;
    Rgba color;
    // Rect
    TextureId texture = textures::kWhite;
    bool filled = false; ///< Whether fillAmount applies.
    FillDirection fillDirection = FillDirection::Across;
    float fillAmount = 1;   ///< [0, 1]
    float cornerRadius = 0; ///< Pixels; rounds an unfilled rectangle's corners.
    // Text
    TextRef text;
    float fontSize = 32; ///< Line height in pixels.
    TextAlign anchor = TextAlign::Center;
    Rgba outlineColor{0, 0, 0, 0}; ///< Alpha 0: no outline.
    float outlineWidth = 0;        ///< Fraction of the line height.
};

/// A vertical gradient behind the scene, over the camera's viewport.
struct SkyGradient {
    bool enabled = false; ///< Off: the clear colour alone.
    Rgba top, bottom;
};

struct RenderFrame {
    CameraParams camera;
    Rgba clearColor{0.55f, 0.75f, 0.95f, 1};
    SkyGradient sky;
    DirectionalLight light;
    bool debugOverlay = false; ///< Debug lines and shapes are drawn only when set.

    std::vector<MeshInstance> meshes;
    std::vector<Vec3> linePoints;
    std::vector<LineItem> lines;
    std::vector<SpriteItem> sprites;
    std::vector<ParticleItem> particles;
    std::vector<TextItem> worldTexts;
    std::vector<DebugLineItem> debugLines;
    std::vector<DebugShape> debugShapes;
    std::vector<UiItem> ui;
    std::string chars; ///< Storage of every string of the frame.

    /// The meshes the frame's ids name and the atlas its text is laid out with: those of the
    /// runner whose scenes it shows (set by the collection; the font only when there is text).
    /// A frame made by hand may leave them null: a backend then takes its own.
    const MeshLibrary* library = nullptr;
    const FontAtlas* font = nullptr;
    /// Any world text, or a UI item with text.
    bool HasText() const;

    /// Empties every list, keeping the storage and the camera, light and clear colour.
    void Clear();
    /// Copies `s` into the frame's character storage.
    TextRef AddString(std::string_view s);
    std::string_view String(TextRef r) const { return std::string_view(chars).substr(r.offset, r.length); }
    /// Appends a line whose points are copied from `points`; returns it for styling.
    LineItem& AddLine(const Vec3* points, std::size_t count);
};

} // namespace sc
