// The inspector: a design tool drawn over the running game in the window (F2 in
// `slingcube play`, open and paused from the start with `--edit SCENE`).
//
// It shows the open scenes' hierarchy (the preview's private scenes marked), selects through
// the engine's selection service (the selected object's debug markers and collider outlines
// are drawn), edits the selected object's reflected fields live under the designers' headings
// (run-time state read-only), adds components by menu path, runs design-time commands as
// `slingcube scene command` runs them, holds, runs and single-steps the game, shows the last
// preview's timeline, and saves the active scene back to its file or reloads it.
//
// Nothing of its widget library, SDL or GL shows in this header. While it is closed it takes
// no part in the frame: no hooks on the window or the renderer, no widgets built.
#pragma once

#include "platform/core/Math.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

class Window;
class GlRenderBackend;
class Runner;
class Scene;
struct WindowEvent;

/// What the last preview recorded, as the inspector shows it.
struct PreviewTimelineView {
    struct Entry {
        Vec3 position;
        float time = 0; ///< Seconds from the run's start.
        bool contact = false;
        Vec3 contactPoint, contactNormal;
    };
    std::string source; ///< Who recorded it ("ProjectileShooter3D on 'Player/Shooter'").
    std::vector<Entry> entries;
};

struct InspectorOptions {
    /// The file `scene` is saved to; an empty path when it has none.
    std::function<std::filesystem::path(const Scene&)> sceneFile;
    /// Fills the view with the last preview's timeline; false when there is none.
    std::function<bool(PreviewTimelineView&)> lastPreview;
    /// Design frames a command's routines may take before it is given up.
    int commandMaxFrames = 100000;
};

/// A widget's place in the last built frame, in window pixels from the top-left (the
/// coordinates of Window::InjectPointerButton).
struct InspectorRect {
    Vec2 min, max;
    Vec2 Center() const { return (min + max) * 0.5f; }
};

class Inspector {
public:
    /// Binds to the window, its renderer and the running engine; all three must outlive it.
    Inspector(Window& window, GlRenderBackend& backend, Runner& runner, InspectorOptions options = {});
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    bool open() const { return open_; }
    void SetOpen(bool on);

    /// Holds the game (no frames run) or lets it run. Closing the inspector lets it run.
    bool paused() const { return paused_; }
    void SetPaused(bool on);
    /// While paused: the next frame runs one fixed step of game time.
    void StepOnce();

    /// Offers a window event to the inspector first: F2 toggles it; while it is open, pointer
    /// events over its panels (or of a press that began there) and keys while it takes typed
    /// text are its own. True when the game must not see the event.
    bool HandleEvent(const WindowEvent& e);

    /// Builds this frame's panels and carries out what they asked for (saving, reloading,
    /// commands, added components). Call between the game's frames, before rendering.
    void BuildFrame();

    /// The time the game's frame should run for, given `realDt`: `realDt` while it runs, one
    /// fixed step after StepOnce, nothing while it is held.
    std::optional<float> TakeGameStep(float realDt);

    /// Where a widget was drawn in the last built frame, by its key: "object:SCENE:PATH" (a
    /// hierarchy row), "scene:NAME" or "prediction scene:NAME" (a scene's header, marked when
    /// it is a preview's private scene), "field:TYPE.NAME" (a field's widget of the selected
    /// object) and "name:TYPE.NAME" (its name), "heading:TYPE.GROUP", "command:TYPE.MENU TEXT",
    /// "button:Save" (and Reload, Run, Hold, Step once, Attach...), "message:N" (a line of the
    /// Run panel), "panel:Objects" (and Object, Run, Preview) and "content:Objects" (what lies
    /// inside that panel's frame and scroll bar).
    std::optional<InspectorRect> ItemRect(std::string_view key) const;
    /// Every key of ItemRect with its place.
    const std::map<std::string, InspectorRect>& Items() const;
    /// Lines the inspector reported (saved files, command results, refused edits), oldest first.
    const std::vector<std::string>& messages() const { return messages_; }

private:
    struct Impl;
    void Attach(bool on);

    std::unique_ptr<Impl> impl_;
    bool open_ = false;
    bool paused_ = false;
    bool stepPending_ = false;
    std::vector<std::string> messages_;
};

} // namespace sc
