// The inspector's panels, built once per frame inside the widget library's frame: the
// hierarchy, the selected object, the game's controls and the preview's timeline. What would
// change the scenes' structure (a save, a reload, a command, an added component) is queued and
// carried out once the frame is built. Private to platform/inspector.
#pragma once

#include "platform/core/Math.hpp"
#include "platform/inspector/Inspector.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sc {

class Component;
class SceneObject;
struct CommandInfo;
struct TypeInfo;

struct PanelContext {
    Runner& runner;
    const InspectorOptions& options;
    bool paused;
    std::vector<std::string>& messages;
    bool stepRequested = false;
    std::optional<bool> pauseRequested;
    /// Whether the game has run frames in `scene` since it was loaded.
    std::function<bool(const Scene&)> played;
};

/// A typed value not yet committed: the text field it is typed into (by its widget id) and
/// what it reads so far. Enter, or a click elsewhere, commits it; until then the field keeps
/// its value, so that a number half typed (the 1 of 120) never reaches the game.
struct TypedDraft {
    unsigned id = 0;
    std::variant<std::monostate, int, float, std::string, Vec2, Vec3, Quat> value;
    int idleFrames = 0; ///< Frames drawn since the field was last active.
};

class InspectorPanels {
public:
    void Build(PanelContext& ctx);
    void CarryOut(PanelContext& ctx);

    /// Widgets' places in the last built frame, by key (see Inspector::ItemRect).
    std::map<std::string, InspectorRect> items;
    /// The panels' own rectangles in the last built frame.
    std::vector<InspectorRect> panelRects;

private:
    void Objects(PanelContext& ctx);
    void ObjectNode(SceneObject& g, const std::string& sceneName);
    void ObjectPanel(PanelContext& ctx);
    void ComponentSection(PanelContext& ctx, Component& c);
    void ComponentPicker(SceneObject& g);
    void RunPanel(PanelContext& ctx);
    void PreviewPanel(PanelContext& ctx);
    void Note(const std::string& key);
    void NotePanel(const char* name);

    std::vector<std::function<void(PanelContext&)>> pending_;
    TypedDraft draft_;
    PreviewTimelineView preview_;
};

} // namespace sc
