// The debug overlay: collider outlines, contact points, counts and the frame-time panel.
#include "platform/tools/DebugOverlay.hpp"

#include "platform/tools/ColliderOutline.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "platform/ui/UiSystem.hpp"

#include <algorithm>
#include <cstdio>

namespace sc {

namespace {

constexpr Rgba kSolid{0.35f, 1.0f, 0.45f, 0.95f};
constexpr Rgba kTrigger{0.25f, 0.9f, 1.0f, 0.95f};
constexpr Rgba kContact{1.0f, 0.25f, 0.2f, 1.0f};

} // namespace

void DebugOverlay::OnAttached() {
    UiSystem::Of(runner()); // made first, so that the panel is drawn over the screen UI
    RenderSystem::Of(runner()).contributors.push_back(this);
}

DebugOverlay& DebugOverlay::Get() {
    return Runner::Current().System<DebugOverlay>();
}

// The first frame seeds the average whole, so it need not climb from zero. Later frames move it 6%
// of the way to the new value: from 16 ms, a 26 ms frame gives 16.6 ms.
void DebugOverlay::OnUpdate(float) {
    const double ms = static_cast<double>(Time::realFrameStep()) * 1000.0;
    // About half a second of frames: steady enough to read, quick to follow a change.
    averageMs_ = haveAverage_ ? averageMs_ + (ms - averageMs_) * 0.06 : ms;
    haveAverage_ = true;
}

void DebugOverlay::OutlineColliders(const SceneObject& g, RenderFrame& f) {
    // Returning here skips the whole subtree, since nothing below an inactive object is active in
    // the tree.
    if (!g.activeInTree()) return;
    for (const auto& c : g.components())
        if (!c->IsDestroyed() && AddColliderOutline(g, *c, f, kSolid, kTrigger)) ++counts_.colliders;
    for (const auto& child : g.children())
        OutlineColliders(*child, f);
}

// Unlike the outlining walk, this one also descends into inactive objects, so the total includes
// them.
void DebugOverlay::Count(const SceneObject& g) {
    ++counts_.objects;
    if (g.activeInTree()) ++counts_.activeObjects;
    for (const auto& child : g.children())
        Count(*child);
}

void DebugOverlay::Contribute(RenderFrame& f, Vec2 screenSize) {
    RenderSystem& rs = RenderSystem::Of(runner());
    // Leaves before anything is reset, so the counts and panel text of the last drawn frame stay
    // readable while the overlay is off.
    if (!rs.debugOverlay) return;
    Runner& runner = this->runner();
    const float frameMs = static_cast<float>(averageMs_);
    // The scene walks below only add to these totals, so they must start from zero on each drawn
    // frame.
    counts_ = {};
    counts_.frameMs = frameMs;
    touching_.clear();
    auto visit = [&](Scene& scene) {
        for (const auto& root : scene.roots()) {
            Count(*root);
            OutlineColliders(*root, f);
        }
        // Scenes with a world of their own, stepped on request, hold the previews' copies.
        const bool preview = scene.privatePhysics() != PrivatePhysics::None;
        // Preview scenes are still outlined and included in the object and collider counts; only
        // their bodies are tallied apart and their contacts left out.
        PhysicsScene physics = PhysicsOf(scene);
        (preview ? counts_.previewBodies : counts_.bodies) += static_cast<std::uint32_t>(physics.BodyCount());
        // Contacts of the copies would only repeat the game's.
        if (!preview) physics.TouchingPoints(touching_);
    };
    for (const auto& scene : runner.openScenes())
        visit(*scene);
    visit(runner.persistentScene());

    counts_.contacts = static_cast<std::uint32_t>(touching_.size());
    // Each contact adds four lines: a cross of three, reaching 0.08 each way along the world axes,
    // and one of length 0.5 along the normal.
    for (const physics::ContactPoint3D& p : touching_) {
        constexpr float r = 0.08f;
        for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()})
            f.debugLines.push_back({p.point - axis * r, p.point + axis * r, kContact});
        f.debugLines.push_back({p.point, p.point + p.normal * 0.5f, kContact});
    }

    char text[512];
    // The line total includes the contact lines just added: 3 contacts contribute 12. An average
    // of 20 ms shows as 50 fps, and a zero average shows 0 rather than dividing by it.
    std::snprintf(text, sizeof text,
                  "frame %.1f ms  %.0f fps\nobjects %u (%u active)\nbodies %u  preview %u\ncolliders %u  "
                  "contacts %u\nmeshes %u  debug lines %u",
                  static_cast<double>(frameMs), frameMs > 0 ? 1000.0 / static_cast<double>(frameMs) : 0.0,
                  counts_.objects, counts_.activeObjects, counts_.bodies, counts_.previewBodies,
                  counts_.colliders, counts_.contacts, static_cast<unsigned>(f.meshes.size()),
                  static_cast<unsigned>(f.debugLines.size() + runner.log.debugLines.size()));
    panel_ = text;

    // The panel: bottom left, sized to the screen, over everything else.
    const float line = std::max(14.0f, screenSize.y / 42.0f);
    // All panel measures follow the line height, which stops shrinking below a screen height of
    // 588. At height 840 the line is 20 and the pad 10, so the box runs from (10, 10) to (240,
    // 122).
    const float pad = line * 0.5f;
    const Vec2 lo{pad, pad}, hi{pad + line * 11.5f, pad + line * 5.6f};
    UiItem back;
    back.min = lo;
    back.max = hi;
    back.color = {0.05f, 0.06f, 0.1f, 0.72f};
    back.cornerRadius = pad;
    f.ui.push_back(back);
    // Pushed after the backing box so that the text lies over it.
    UiItem label;
    label.kind = UiItem::Kind::Text;
    label.min = lo + Vec2{pad, pad * 0.6f};
    label.max = hi - Vec2{pad, pad * 0.6f};
    label.anchor = TextAlign::TopLeft;
    label.fontSize = line * 0.82f;
    label.color = {0.92f, 1.0f, 0.92f, 1};
    label.text = f.AddString(panel_);
    f.ui.push_back(label);
}

} // namespace sc
