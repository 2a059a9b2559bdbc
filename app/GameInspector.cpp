/*
 * Connects the inspector to the game: it supplies the callbacks for a scene's file and for the
 * latest recorded trajectory, and runs one window frame with the inspector in it. The preview
 * lookup tries the selected object before the active shooters and copies the recording into a
 * plain view. In a frame, events come first, then the panels, then either a game step or a redraw
 * of the held scenes.
 */
#include "app/GameInspector.hpp"

#include "app/WindowEvents.hpp"

#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Selection.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/GlRenderBackend.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/render/Window.hpp"
#include "platform/scenefile/BuildList.hpp"
#include "prediction/Example/ProjectileShooter2D.hpp"
#include "prediction/Example/ProjectileShooter3D.hpp"
#include "prediction/Utility/TrajectoryPredictionDrawer.hpp"

#include <algorithm>

namespace sc {

namespace {

bool Describe(const PredictionTimeline* timeline, const Component& owner, PreviewTimelineView& out) {
    if (!timeline || timeline->empty()) return false;
    out.source = owner.Type().name + " on '" + owner.sceneObject().Path() + "'";
    // Entries are appended, so `out` must arrive with none; the early return above leaves it
    // untouched.
    out.entries.reserve(timeline->size());
    for (const PredictionCoordinate& c : *timeline) {
        PreviewTimelineView::Entry e;
        e.position = c.Position();
        e.time = c.Time();
        e.contact = c.HasContact();
        e.contactPoint = c.Contact().point;
        e.contactNormal = c.Contact().normal;
        out.entries.push_back(e);
    }
    return true;
}

/// The recorder of `g`, if it has one.
bool FromObject(const SceneObject& g, PreviewTimelineView& out) {
    // The first recorder type found decides: a 3D shooter with an empty timeline gives false
    // without trying the others.
    if (auto* s = g.Get<ProjectileShooter3D>()) return Describe(s->Timeline().get(), *s, out);
    if (auto* s = g.Get<ProjectileShooter2D>()) return Describe(s->Timeline().get(), *s, out);
    if (auto* d = g.Get<TrajectoryPredictionDrawer>()) return Describe(d->Timeline().get(), *d, out);
    return false;
}

bool LastPreview(PreviewTimelineView& out) {
    // The selected object's own recording first, else the throw's.
    if (SceneObject* g = Selection::Selected(); g && FromObject(*g, out)) return true;
    Runner& r = Runner::Current();
    if (auto* s = r.FindFirstActive<ProjectileShooter3D>()) return Describe(s->Timeline().get(), *s, out);
    if (auto* s = r.FindFirstActive<ProjectileShooter2D>()) return Describe(s->Timeline().get(), *s, out);
    return false;
}

} // namespace

InspectorOptions GameInspectorOptions(const BuildList& list) {
    InspectorOptions o;
    o.sceneFile = [&list](const Scene& scene) -> std::filesystem::path {
        const int index = scene.buildIndex();
        // The name must lead back to the same index: a scene with index 2 whose name is listed at
        // 0 gets an empty path, as does one outside the list.
        if (index < 0 || index >= list.size() || list.IndexOf(scene.name()) != index) return {};
        return list.FileOf(index);
    };
    o.lastPreview = LastPreview;
    return o;
}

bool WindowFrame(Window& window, GlRenderBackend& backend, Runner& runner, Inspector& inspector, Vec2& size,
                 float realDt) {
    const bool go = PumpWindowEvents(window, backend, runner, size, [&inspector](const WindowEvent& e) {
        if (inspector.HandleEvent(e)) return true;
        // A held game hears nothing: a press on the field would be a throw on resuming. The
        // window's own events (closing, resizing) still count.
        const bool windowEvent = e.type == WindowEventType::Quit || e.type == WindowEventType::Resize ||
                                 (e.type == WindowEventType::KeyDown && e.key == keys::kEscape);
        // Both must hold: a paused inspector whose panels are closed withholds nothing here.
        return !windowEvent && inspector.open() && inspector.paused();
    });
    inspector.BuildFrame();
    // The test is on presence, not value: a step of 0 seconds would still run the game's frame.
    if (const std::optional<float> dt = inspector.TakeGameStep(realDt))
        runner.Step(*dt);
    else
        RenderScenes(backend, size); // held: the scenes as they stand, the panels over them
    return go;
}

} // namespace sc
