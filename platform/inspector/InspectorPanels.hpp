// The inspector's panels, built once per frame inside the widget library's frame: the
// hierarchy, the selected object, the game's controls and the preview's timeline. What would
// change the scenes' structure (a save, a reload, a command, an added component) is queued and
// carried out once the frame is built. Private to platform/inspector.
#pragma once

#include "platform/inspector/Inspector.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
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
    PreviewTimelineView preview_;
};

} // namespace sc
