// From scenes to pixels: the render system keeps the list of every renderer, camera and
// effect taking part, advances particles, and collects the open scenes into a RenderFrame
// once per drawn frame. RenderScenes is what the app calls in the frame loop's render step.
//
// Screen UI and other modules add to the frame through FrameContributor.
#pragma once

#include "platform/core/Runner.hpp"
#include "platform/render/RenderBackend.hpp"
#include "platform/render/RenderFrame.hpp"

#include <string>
#include <utility>
#include <vector>

namespace sc {

class MeshRenderer;
class SpriteRenderer;
class LineRenderer;
class ParticleEffect;
class Camera;
class MergedMeshGroup;

/// Adds to a frame after the scene's renderers (screen UI, world labels).
class FrameContributor {
public:
    virtual ~FrameContributor() = default;
    virtual void Contribute(RenderFrame& frame, Vec2 screenSize) = 0;
};

class RenderSystem final : public EngineSystem {
public:
    /// The running engine's render system, made on first use.
    static RenderSystem& Get();
    /// The render system if one exists (no engine, or none made yet: null).
    static RenderSystem* Find();
    /// The render system of `runner`, made on first use (components take their own runner's).
    static RenderSystem& Of(Runner& runner);
    /// The render system of `runner` if it has one (null runner or none made: null).
    static RenderSystem* FindIn(Runner* runner);

    /// Participants, in the order they started taking part.
    std::vector<MeshRenderer*> meshRenderers;
    std::vector<SpriteRenderer*> spriteRenderers;
    std::vector<LineRenderer*> lineRenderers;
    std::vector<ParticleEffect*> particleSystems;
    std::vector<Camera*> cameras;
    std::vector<FrameContributor*> contributors;
    std::vector<MergedMeshGroup*> meshGroups;

    /// Shows debug lines and shapes; F1 toggles it.
    bool debugOverlay = false;

    /// Advances particles; toggles the overlay on F1.
    void OnUpdate(float scaledDt) override;

    /// Fills `frame` (cleared first) from the open scenes for a screen of `screenSize`
    /// pixels. `backend`, when given, loads sprite images named by file.
    void Collect(RenderFrame& frame, Vec2 screenSize, IRenderBackend* backend = nullptr);

    /// Texture of a sprite name ("" and unknown names: white; "circle"; an image file).
    TextureId ResolveTexture(const std::string& name, IRenderBackend* backend);

    // Debug shapes gathered for the next collected frame.
    Rgba debugShapeColor = Rgba::White();
    std::vector<DebugLineItem> debugShapeLines;
    std::vector<DebugShape> debugShapeItems;

    /// The frame RenderScenes fills (kept between frames).
    RenderFrame frame;

private:
    std::vector<std::pair<std::string, TextureId>> textures_;
};

/// Name of the material parameter that lays the field pattern (0 to 1) on a mesh's
/// upward faces.
constexpr const char* kPatternParameter = "pattern";

/// The game's light, shadows and sky (from the frame's clear colour), as every collected
/// frame gets them.
void ApplySceneLook(RenderFrame& frame);

/// Collects the open scenes into the render system's frame and draws it with `backend`.
/// Also sets the Screen size to `screenSize` (pixels). The caller presents the window.
void RenderScenes(IRenderBackend& backend, Vec2 screenSize);

/// Adds or removes `p` in `list` (keeping order); for registries of participants.
template <class T>
void SetParticipation(std::vector<T*>& list, T* p, bool on) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == p) {
            if (!on) list.erase(it);
            return;
        }
    if (on) list.push_back(p);
}

} // namespace sc
