// Render system: participants, particles, and the collection of scenes into a frame.
#include "platform/render/SceneRenderer.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Selection.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/DebugShapes.hpp"
#include "platform/render/MergedMeshGroup.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/Renderers.hpp"
#include "platform/render/Window.hpp"

#include <algorithm>

namespace sc {

namespace {

Mat4 WorldMatrix(const Transform& t) {
    return Mat4::TRS(t.position(), t.rotation(), t.worldScale());
}

Rgba Tint(Rgba a, Rgba b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The debug-shape hooks of `g`'s own live components: the every-frame one, or the one for a
// selected object.
void CallOwnDebugShapeSources(const SceneObject& g, bool selected) {
    for (const auto& c : g.components()) {
        if (c->IsDestroyed() || !c->enabled()) continue;
        if (auto* src = dynamic_cast<DebugShapeSource*>(c.get())) {
            try {
                if (selected)
                    src->DrawDebugShapesSelected();
                else
                    src->DrawDebugShapes();
            } catch (...) {
                Runner::Current().ReportHookError(c.get(),
                                                  selected ? "DrawDebugShapesSelected" : "DrawDebugShapes",
                                                  std::current_exception());
            }
        }
    }
}

// The nearest group at or above the renderer's object.
MergedMeshGroup* GroupOf(const MeshRenderer& r, const std::vector<MergedMeshGroup*>& groups) {
    for (const SceneObject* o = &r.sceneObject(); o; o = o->parentObject())
        for (MergedMeshGroup* g : groups)
            if (&g->sceneObject() == o) return g;
    return nullptr;
}

void CallDebugShapeSources(const SceneObject& g) {
    if (!g.activeInTree()) return;
    CallOwnDebugShapeSources(g, false);
    for (const auto& ch : g.children())
        CallDebugShapeSources(*ch);
}

} // namespace

void ApplySceneLook(RenderFrame& f) {
    // A sun high behind the camera, a little to its left: shadows fall away from the camera
    // and to the right, where they read against the field without hiding the numbers on
    // the faces turned to the camera. A lit top face comes out at about full brightness.
    f.light.direction = {0.35f, -1.0f, 0.55f};
    f.light.color = {1.0f, 0.97f, 0.92f, 1};
    f.light.intensity = 0.6f;
    f.light.ambient = {0.48f, 0.5f, 0.56f, 1};        // cool light from the sky above
    f.light.groundAmbient = {0.30f, 0.29f, 0.27f, 1}; // warm, dim light bounced from below
    f.light.shadows = true;
    f.light.shadowSoftness = 0.08f;
    // The background deepens towards the top and pales towards the bottom.
    const Rgba bg = f.clearColor;
    f.sky.enabled = true;
    f.sky.top = {bg.r * 0.72f, bg.g * 0.80f, std::min(bg.b * 1.02f, 1.0f), 1};
    f.sky.bottom = Rgba::Lerp(bg, Rgba::White(), 0.35f);
}

RenderSystem& RenderSystem::Get() {
    return Runner::Current().System<RenderSystem>();
}

RenderSystem* RenderSystem::Find() {
    return FindIn(Runner::CurrentOrNull());
}

RenderSystem& RenderSystem::Of(Runner& runner) {
    return runner.System<RenderSystem>();
}

RenderSystem* RenderSystem::FindIn(Runner* runner) {
    return runner ? runner->FindSystem<RenderSystem>() : nullptr;
}

void RenderSystem::OnUpdate(float scaledDt) {
    if (runner().input.KeyPressed(keys::kF1)) debugOverlay = !debugOverlay;
    // Index loop: a particle system never changes the list while it simulates, but keep the
    // walk safe should one be registered meanwhile.
    for (std::size_t i = 0; i < particleSystems.size(); ++i)
        particleSystems[i]->Simulate(scaledDt);
}

TextureId RenderSystem::ResolveTexture(const std::string& name, IRenderBackend* backend) {
    if (name.empty() || name == "white") return textures::kWhite;
    if (name == "circle") return textures::kCircle;
    for (const auto& [n, id] : textures_)
        if (n == name) return id;
    if (!backend) return textures::kWhite;
    TextureId id = backend->LoadTexture(name);
    if (id == textures::kWhite) DevLog::Error("sprite image '" + name + "' cannot be read");
    textures_.emplace_back(name, id);
    return id;
}

void RenderSystem::Collect(RenderFrame& f, Vec2 screenSize, IRenderBackend* backend) {
    f.Clear();
    f.library = &MeshLibrary::Of(runner());
    // This runner's own cameras, whichever runner runs.
    Camera* cam = nullptr;
    for (Camera* c : cameras)
        if (c->primary()) {
            cam = c;
            break;
        }
    if (!cam && !cameras.empty()) cam = cameras.front();
    if (cam) {
        f.camera = cam->Params();
        f.clearColor = cam->backgroundColor();
    } else {
        f.camera = CameraParams{};
    }
    ApplySceneLook(f);
    f.debugOverlay = debugOverlay;

    for (MeshRenderer* r : meshRenderers) {
        MeshId id = r->meshId();
        if (id == meshes::kInvalid) continue;
        MeshInstance mi;
        mi.mesh = id;
        mi.world = WorldMatrix(r->transform());
        const Material* m = r->sharedMaterial();
        mi.color = m ? m->color() : Rgba::White();
        mi.pattern = m ? std::clamp(m->GetFloat(kPatternParameter), 0.0f, 1.0f) : 0.0f;
        mi.outlineColor = r->outlineColor();
        mi.outlineWidth = r->outlineWidth();
        mi.castShadows = r->castShadows();
        if (!meshGroups.empty()) {
            // Only a renderer that has stood where it is for a few frames merges: one that
            // moves would have its group's mesh rebuilt every frame.
            const bool same = r->collected_ && std::equal(std::begin(mi.world.m), std::end(mi.world.m),
                                                          std::begin(r->collectedWorld_.m));
            r->stillFrames_ = same ? std::min(r->stillFrames_ + 1, MergedMeshGroup::kStillFrames) : 0;
            r->collectedWorld_ = mi.world;
            r->collected_ = true;
            if (r->stillFrames_ >= MergedMeshGroup::kStillFrames)
                if (MergedMeshGroup* g = GroupOf(*r, meshGroups); g && g->Take(mi)) continue;
        }
        f.meshes.push_back(mi);
    }
    for (MergedMeshGroup* g : meshGroups)
        g->Finish(f);
    for (SpriteRenderer* r : spriteRenderers) {
        SpriteItem s;
        s.world = WorldMatrix(r->transform());
        s.size = r->size();
        s.color = r->color();
        s.texture = ResolveTexture(r->sprite(), backend);
        f.sprites.push_back(s);
    }
    for (LineRenderer* r : lineRenderers) {
        if (r->pointCount() < 2) continue;
        LineItem l;
        l.firstPoint = static_cast<std::uint32_t>(f.linePoints.size());
        l.pointCount = static_cast<std::uint32_t>(r->pointCount());
        if (r->worldSpace()) {
            f.linePoints.insert(f.linePoints.end(), r->points().begin(), r->points().end());
        } else {
            Mat4 m = WorldMatrix(r->transform());
            for (Vec3 p : r->points())
                f.linePoints.push_back(m.MultiplyPoint3x4(p));
        }
        // Widths are world units in both spaces, as the line's look is set in the scene.
        l.startWidth = r->startWidth();
        l.endWidth = r->endWidth();
        Rgba tint = r->MaterialColor();
        l.startColor = Tint(r->startColor(), tint);
        l.endColor = Tint(r->endColor(), tint);
        if (const Material* m = r->sharedMaterial(); m && m->shader() == Material::kDashedStroke) {
            l.dash = m->GetFloat("width");
            l.gap = m->GetFloat("heigth");
        }
        f.lines.push_back(l);
    }
    for (ParticleEffect* ps : particleSystems) {
        for (const ParticleEffect::Particle& p : ps->particles()) {
            float life = p.lifetime > 0 ? 1 - p.age / p.lifetime : 0;
            Rgba c = p.color;
            c.a *= life;
            f.particles.push_back({p.position, p.size * (0.5f + 0.5f * life), c});
        }
    }
    for (FrameContributor* c : contributors)
        c->Contribute(f, screenSize);

    if (debugOverlay) {
        if (Runner* r = &runner()) {
            for (const DebugLine& l : r->log.debugLines)
                f.debugLines.push_back({l.from, l.to, l.color});
            for (const auto& scene : r->openScenes())
                for (const auto& root : scene->roots())
                    CallDebugShapeSources(*root);
            for (const auto& root : r->persistentScene().roots())
                CallDebugShapeSources(*root);
            if (SceneObject* selected = Selection::Selected(); selected && selected->activeInTree())
                CallOwnDebugShapeSources(*selected, true);
        }
        f.debugLines.insert(f.debugLines.end(), debugShapeLines.begin(), debugShapeLines.end());
        f.debugShapes.insert(f.debugShapes.end(), debugShapeItems.begin(), debugShapeItems.end());
    }
    debugShapeLines.clear();
    debugShapeItems.clear();
    // The atlas is baked the first time a frame holds text.
    f.font = f.HasText() ? &FontAtlas::Of(runner()) : nullptr;
}

void RenderScenes(IRenderBackend& backend, Vec2 screenSize) {
    Screen::SetSize(static_cast<int>(screenSize.x), static_cast<int>(screenSize.y));
    RenderSystem& rs = RenderSystem::Get();
    rs.Collect(rs.frame, screenSize, &backend);
    backend.Render(rs.frame);
}

} // namespace sc
