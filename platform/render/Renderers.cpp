// Mesh, sprite and line renderers.
#include "platform/render/Renderers.hpp"

#include "platform/render/SceneRenderer.hpp"

namespace sc {

Material* Renderer::sharedMaterial() const {
    return held_ ? held_.get() : material_.Get();
}

void Renderer::SetSharedMaterial(Material* m) {
    held_.reset();
    instanced_ = false;
    material_ = m;
}

// Leaving instanced_ false marks the material as shared although it is kept alive here, so
// material() clones it before handing out something to change.
void Renderer::SetSharedMaterial(const std::shared_ptr<Material>& m) {
    held_ = m;
    instanced_ = false;
    material_ = m.get();
}

Material& Renderer::material() {
    // Both are tested because held_ can also hold a material shared with others, after
    // SetSharedMaterial or after copying a renderer.
    if (!instanced_ || !held_) {
        Material* source = sharedMaterial();
        held_ = source ? source->Clone() : Material::Create("Default-Material");
        instanced_ = true;
        material_ = held_.get();
    }
    return *held_;
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    held_ = std::move(m);
    // A null m leaves the renderer without a material of its own, so the next material() call
    // creates a default one.
    instanced_ = held_ != nullptr;
    material_ = held_.get();
}

Rgba Renderer::MaterialColor() const {
    Material* m = sharedMaterial();
    return m ? m->color() : Rgba::White();
}

void Renderer::OnEnabledInternal() {
    Register(true);
}
void Renderer::OnDisabledInternal() {
    Register(false);
}

void Renderer::OnCopiedFrom(const Component& source) {
    // A copy draws with the material its source drew with, own copy included; it keeps that
    // material alive but takes its own copy only when its own material() is asked for.
    const auto& src = static_cast<const Renderer&>(source);
    held_ = src.held_;
    instanced_ = false;
    // Taken through sharedMaterial() so that a source holding nothing still passes on its scene
    // material.
    material_ = src.sharedMaterial();
}

void MeshRenderer::SetMesh(std::string name) {
    mesh_ = std::move(name);
    cachedName_.clear();
    cachedId_ = meshes::kInvalid;
}

MeshId MeshRenderer::meshId() const {
    // The name is compared as well because reflection can write mesh_ without going through
    // SetMesh. An unknown name is looked up again on each call, so a mesh registered later is
    // found.
    if (cachedId_ == meshes::kInvalid || cachedName_ != mesh_) {
        cachedId_ = MeshLibrary::Of(runner()).Find(mesh_);
        cachedName_ = mesh_;
    }
    return cachedId_;
}

const char* MeshRenderer::UnknownMesh(const MeshRenderer& r) {
    // Null tells the field check that the name is known.
    if (r.meshId() != meshes::kInvalid) return nullptr;
    // The rule's answer is read at once, before the next file's rule runs.
    static thread_local std::string why;
    // At most 60 characters of the name are quoted, which bounds the message length.
    why = "unknown mesh '" + r.mesh_.substr(0, 60) +
          "' (the meshes are \"cube\", \"plane\", \"quad\", \"sphere\" and \"spikes\")";
    return why.c_str();
}

// Enabling goes through Of, while disabling only looks for an existing render system and does
// nothing when the lookup finds none, as may happen during teardown.
void MeshRenderer::Register(bool on) {
    if (on)
        SetParticipation(RenderSystem::Of(runner()).meshRenderers, this, true);
    else if (RenderSystem* rs = RenderSystem::FindIn(FindRunner()))
        SetParticipation(rs->meshRenderers, this, false);
}

void SpriteRenderer::Register(bool on) {
    if (on)
        SetParticipation(RenderSystem::Of(runner()).spriteRenderers, this, true);
    else if (RenderSystem* rs = RenderSystem::FindIn(FindRunner()))
        SetParticipation(rs->spriteRenderers, this, false);
}

void LineRenderer::Register(bool on) {
    if (on)
        SetParticipation(RenderSystem::Of(runner()).lineRenderers, this, true);
    else if (RenderSystem* rs = RenderSystem::FindIn(FindRunner()))
        SetParticipation(rs->lineRenderers, this, false);
}

void LineRenderer::SetPointCount(int n) {
    // The clamp comes before the cast, since -1 as an unsigned size would be enormous; a negative
    // count empties the line.
    points_.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
}

void LineRenderer::SetPoint(int index, Vec3 p) {
    // Writing never grows the line: with 2 points, index 2 is ignored, so call SetPointCount
    // first.
    if (index >= 0 && index < pointCount()) points_[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::GetPoint(int index) const {
    return index >= 0 && index < pointCount() ? points_[static_cast<std::size_t>(index)] : Vec3{};
}

} // namespace sc
