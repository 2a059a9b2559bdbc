// Scene components that put geometry on screen: mesh renderers (a mesh and a material),
// sprite renderers (a tinted textured quad) and line renderers (a polyline ribbon).
//
// A renderer takes part in drawing while it is enabled and its object is active; the
// render system keeps the list. Materials: `sharedMaterial()` is the material the renderer
// draws with; `material()` gives the renderer its own copy of it on first access (so a
// colour change touches this renderer only) and returns that copy from then on.
#pragma once

#include "platform/core/SceneObject.hpp"
#include "platform/render/Mat4.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"

#include <memory>
#include <string>
#include <vector>

namespace sc {

class Renderer : public Component {
    SC_COMPONENT(Renderer, Component)
public:
    static void Reflect(TypeBuilder<Renderer>& t) { t.Field("material", &Renderer::material_); }

    /// The material drawn with: the own copy once one exists, else the scene's material
    /// (null when none is set).
    Material* sharedMaterial() const;
    /// Replaces the drawn material and drops an own copy.
    void SetSharedMaterial(Material* m);
    void SetSharedMaterial(const std::shared_ptr<Material>& m);
    /// The renderer's own material, copied from the shared one (or a new white one) on first
    /// access. Never null.
    Material& material();
    /// Makes `m` this renderer's own material (kept alive by the renderer).
    void SetMaterial(std::shared_ptr<Material> m);
    /// Colour of the drawn material, white without one.
    Rgba MaterialColor() const;

    void OnEnabledInternal() override;
    void OnDisabledInternal() override;
    void OnCopiedFrom(const Component& source) override;

protected:
    virtual void Register(bool on) = 0;

private:
    Ref<Material> material_;
    std::shared_ptr<Material> held_; ///< A material this renderer keeps alive (own copy or handed over).
    bool instanced_ = false;         ///< held_ is this renderer's own material.
};

class MeshRenderer final : public Renderer {
    SC_COMPONENT(MeshRenderer, Renderer)
public:
    static void Reflect(TypeBuilder<MeshRenderer>& t) {
        t.Field("mesh", &MeshRenderer::mesh_)
            .Check(&MeshRenderer::UnknownMesh)
            .Field("outlineColor", &MeshRenderer::outlineColor_)
            .Field("outlineWidth", &MeshRenderer::outlineWidth_)
            .Field("castShadows", &MeshRenderer::castShadows_);
    }

    /// Mesh name: "cube", "plane", "quad", "sphere", "spikes" or one registered in the mesh
    /// library.
    const std::string& mesh() const { return mesh_; }
    void SetMesh(std::string name);
    /// Id in its runner's mesh library; meshes::kInvalid for an unknown name.
    MeshId meshId() const;
    /// A silhouette drawn around the mesh, `outlineWidth` world units wide, to mark an
    /// object apart from others of its shape (alpha 0: none).
    Rgba outlineColor() const { return outlineColor_; }
    float outlineWidth() const { return outlineWidth_; }
    void SetOutline(Rgba color, float width) {
        outlineColor_ = color;
        outlineWidth_ = width;
    }
    /// Whether the mesh casts shadows (it receives them either way). Off for a floor that
    /// nothing stands under: drawing it into the shadow map would cost most of the map.
    bool castShadows() const { return castShadows_; }
    void SetCastShadows(bool on) { castShadows_ = on; }

protected:
    void Register(bool on) override;

private:
    /// A scene file's mesh that the mesh library does not hold (it would draw nothing).
    static const char* UnknownMesh(const MeshRenderer& r);
    std::string mesh_ = "cube";
    Rgba outlineColor_{0, 0, 0, 0};
    float outlineWidth_ = 0.06f;
    bool castShadows_ = true;
    // Where the render system last collected it, for groups that merge standing renderers.
    friend class RenderSystem;
    Mat4 collectedWorld_;
    bool collected_ = false;
    std::uint32_t stillFrames_ = 0; ///< Collected frames in a row at collectedWorld_.
    mutable MeshId cachedId_ = meshes::kInvalid;
    mutable std::string cachedName_;
};

class SpriteRenderer final : public Renderer {
    SC_COMPONENT(SpriteRenderer, Renderer)
public:
    static void Reflect(TypeBuilder<SpriteRenderer>& t) {
        t.Field("color", &SpriteRenderer::color_)
            .Field("sprite", &SpriteRenderer::sprite_)
            .Field("size", &SpriteRenderer::size_);
    }

    Rgba color() const { return color_; }
    void SetColor(Rgba c) { color_ = c; }
    /// Texture: "" (plain), "circle", or an image file path loaded by the backend.
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string s) { sprite_ = std::move(s); }
    /// Quad size in local units (x, y).
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s) { size_ = s; }

protected:
    void Register(bool on) override;

private:
    Rgba color_ = Rgba::White();
    std::string sprite_;
    Vec2 size_{1, 1};
};

class LineRenderer final : public Renderer {
    SC_COMPONENT(LineRenderer, Renderer)
public:
    static void Reflect(TypeBuilder<LineRenderer>& t) {
        t.Field("points", &LineRenderer::points_)
            .Field("startWidth", &LineRenderer::startWidth_)
            .Field("endWidth", &LineRenderer::endWidth_)
            .Field("startColor", &LineRenderer::startColor_)
            .Field("endColor", &LineRenderer::endColor_)
            .Field("worldSpace", &LineRenderer::worldSpace_);
    }

    int pointCount() const { return static_cast<int>(points_.size()); }
    /// New points are at the origin; storage is kept when the count shrinks.
    void SetPointCount(int n);
    /// Index in [0, pointCount); out-of-range indices are ignored (GetPoint returns zero).
    void SetPoint(int index, Vec3 p);
    Vec3 GetPoint(int index) const;
    void SetPoints(const std::vector<Vec3>& points) { points_ = points; }
    const std::vector<Vec3>& points() const { return points_; }

    float startWidth() const { return startWidth_; }
    float endWidth() const { return endWidth_; }
    void SetStartWidth(float w) { startWidth_ = w; }
    void SetEndWidth(float w) { endWidth_ = w; }
    Rgba startColor() const { return startColor_; }
    Rgba endColor() const { return endColor_; }
    void SetStartColor(Rgba c) { startColor_ = c; }
    void SetEndColor(Rgba c) { endColor_ = c; }
    /// True: points are world positions; false: local to this object's transform.
    bool worldSpace() const { return worldSpace_; }
    void SetWorldSpace(bool on) { worldSpace_ = on; }

protected:
    void Register(bool on) override;

private:
    std::vector<Vec3> points_;
    float startWidth_ = 0.1f, endWidth_ = 0.1f;
    Rgba startColor_ = Rgba::White(), endColor_ = Rgba::White();
    bool worldSpace_ = true;
};

} // namespace sc
