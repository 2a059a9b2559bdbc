// The inspector's panels.
#include "platform/inspector/InspectorPanels.hpp"

#include "platform/core/Reflect.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Selection.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/scenefile/DesignCommand.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

namespace sc {

namespace {

// Draws the inspector's four ImGui windows and turns what is done in them into changes to the
// runner's scenes. Build forgets the last frame's rectangles, then draws the object tree, the
// selected object, the run controls and the preview table; the selection made in the first window
// decides what the second one edits. A FieldEditor visits a component's fields and edits them in
// place, with half-typed text held in one shared draft until its widget lets go. Work that could
// change the lists being drawn, such as attaching, reloading or running a command, is queued as an
// action and waits for CarryOut. Problems and results are told through Say, and the run window
// lists them.
constexpr std::size_t kKeptMessages = 200;
const ImVec4 kHeading{0.55f, 0.8f, 1.0f, 1.0f};
// Marks what belongs to a prediction: the headers of preview scenes and the contacts in the
// preview table.
const ImVec4 kMarked{1.0f, 0.75f, 0.35f, 1.0f};
/// Pixels a field's widget keeps at least beside its name; with less, the name goes above it.
constexpr float kMinWidgetWidth = 90;
/// Pixels a colour's four numbers need to be read.
constexpr float kColorNumbersWidth = 200;

/// Where the next field's widget goes: beside its name, all widgets of a section as wide as
/// the longest name beside them leaves room for, or under its name when the panel is too
/// narrow for both (a field name is never cut off).
struct FieldPlace {
    bool stacked = false;
    float width = 0;
};

// All names of a section share `longestName`, so their widgets get one width. With room 300,
// longest name 120 and gap 4 the width is 176, and a name of 80 fits beside it (260). With room
// 180 the width is held at 90: the name of 80 still fits (174), but the one of 120 would need 214,
// so it is stacked and its widget gets the whole 180.
FieldPlace PlaceField(const char* label, float longestName) {
    const float room = ImGui::GetContentRegionAvail().x;
    const float gap = ImGui::GetStyle().ItemInnerSpacing.x;
    const float name = ImGui::CalcTextSize(label, nullptr, true).x;
    const float width = std::max(kMinWidgetWidth, room - longestName - gap);
    if (name + gap + width <= room) return {false, width};
    return {true, room};
}

// Appends a line and drops the oldest ones past kKeptMessages, so the list stays bounded however
// often an edit or command reports. The 201st message pushes out the first. Erasing shifts the
// rest, so an index or pointer into the list does not survive a call.
void Say(std::vector<std::string>& messages, std::string line) {
    messages.push_back(std::move(line));
    if (messages.size() > kKeptMessages)
        messages.erase(messages.begin(),
                       messages.begin() + static_cast<long>(messages.size() - kKeptMessages));
}

// A scene with physics of its own counts as a prediction scene; the Objects window labels and
// colours it by this test.
bool IsPreviewScene(const Scene& s) {
    return s.privatePhysics() != PrivatePhysics::None;
}

/// A reference's value, kept aside while other targets are tried on it.
class RefSnapshot final : public RefBase {
public:
    // Copies only the RefBase part, which is also the part written back when the reference is
    // restored.
    explicit RefSnapshot(const RefBase& r) : RefBase(r) {}
    // Refuses every target: a snapshot is only there to be copied back, never to be pointed
    // elsewhere.
    bool Assign(Object*) override { return false; }
    const char* TargetTypeName() const override { return "Object"; }
};

// Lists an object before its children, depth first, and appends to `out` without clearing it, so
// several roots can be gathered into one list. A destroyed object is left out together with
// everything below it.
void CollectObjects(SceneObject& g, std::vector<SceneObject*>& out) {
    if (g.IsDestroyed()) return;
    out.push_back(&g);
    for (auto& ch : g.children())
        CollectObjects(*ch, out);
}

/// Draws the text field `label` with `draw(label, value)` on the draft of `v` while it is
/// being typed into, and writes the draft into `v` when the field lets go after an edit. The
/// widget lets go in the frame of the Enter and says so in the next one: the draft is kept
/// across that frame, and dropped if the field is not drawn when it lets go.
template <class T, class F>
void EditDraft(TypedDraft& draft, const char* label, T& v, F&& draw) {
    // The id must be taken on the same ID stack that `draw` uses, so that it is the widget's own.
    // It ties the one shared draft to the field that is being typed into.
    const ImGuiID id = ImGui::GetID(label);
    T shown = v;
    // A draft of another field is left alone. get_if also guards the type: a draft that holds
    // something else than a T is not shown.
    if (draft.id == id)
        if (const T* typed = std::get_if<T>(&draft.value)) shown = *typed;
    // Kept to tell whether the widget changed the value in this very frame, which matters when it
    // is no longer active afterwards.
    const T drawn = shown;
    draw(label, shown);
    if (ImGui::IsItemDeactivated()) {
        // Letting go without an edit, by Escape or by a click elsewhere, leaves `v` untouched; the
        // draft goes either way.
        if (ImGui::IsItemDeactivatedAfterEdit()) v = shown;
        if (draft.id == id) draft = {};
    } else if (ImGui::IsItemActive() || !(shown == drawn)) {
        // Every active or changed frame stores the text anew and sets the idle count back to 0.
        draft = {id, shown, 0};
    } else if (draft.id == id && ++draft.idleFrames > 2) {
        // Neither active nor changed: the draft survives two such frames and is dropped in the
        // third, when the count reaches 3. This gives the widget time to report that it let go,
        // without leaving an abandoned draft on show.
        draft = {};
    }
}

/// Edits the fields it visits with widgets; run-time state is shown and left alone.
class FieldEditor final : public FieldVisitor {
public:
    // Holds references to all it is given except the scene, so it must not outlive them;
    // ComponentSection makes a new one on the stack for each section it draws. A null scene is
    // allowed and makes references read-only.
    FieldEditor(Component& component, Scene* scene, std::map<std::string, InspectorRect>& items,
                std::vector<std::string>& messages, TypedDraft& draft)
        : component_(component), typeName_(component.Type().name), scene_(scene), items_(items),
          messages_(messages), draft_(draft) {}

    /// The field about to be visited, whose rule an edit must keep.
    void SetField(const FieldInfo& f) { field_ = &f; }
    /// The widest field name of the section, in pixels: the widgets line up beside it.
    void SetLongestName(float pixels) { longestName_ = pixels; }

    // A checkbox has no half-finished state, so it works on the field directly instead of going
    // through the draft, and Kept judges the click at once.
    void Value(const char* name, FieldKind k, bool& v) override {
        Kept(name, k, v, [&](const char* l) { ImGui::Checkbox(l, &v); });
    }
    void Value(const char* name, FieldKind k, int& v) override {
        // The steps of 0 leave out the plus and minus buttons, so the number can only be typed.
        Typed(name, k, v, [](const char* l, int& d) { ImGui::InputInt(l, &d, 0, 0); });
    }
    void Value(const char* name, FieldKind k, float& v) override {
        Typed(name, k, v, [](const char* l, float& d) { ImGui::InputFloat(l, &d, 0, 0, "%g"); });
    }
    void Value(const char* name, FieldKind k, std::string& v) override {
        Typed(name, k, v, [](const char* l, std::string& d) { ImGui::InputText(l, &d); });
    }
    void Value(const char* name, FieldKind k, Vec2& v) override {
        // Passes the address of the first member as an array of floats, which relies on the
        // members lying one after another in order. The wider vectors, the quaternion and the
        // colour below rely on the same.
        Typed(name, k, v, [](const char* l, Vec2& d) { ImGui::InputFloat2(l, &d.x, "%g"); });
    }
    void Value(const char* name, FieldKind k, Vec3& v) override {
        Typed(name, k, v, [](const char* l, Vec3& d) { ImGui::InputFloat3(l, &d.x, "%g"); });
    }
    void Value(const char* name, FieldKind k, Quat& v) override {
        Typed(name, k, v, [](const char* l, Quat& d) { ImGui::InputFloat4(l, &d.x, "%g"); });
    }
    void Value(const char* name, FieldKind k, Rgba& v) override {
        Kept(name, k, v, [&](const char* l) {
            // Four numbers need room; in a narrow panel the swatch alone opens the picker, which
            // has them.
            ImGuiColorEditFlags flags = ImGuiColorEditFlags_Float;
            if (ImGui::CalcItemWidth() < kColorNumbersWidth) flags |= ImGuiColorEditFlags_NoInputs;
            ImGui::ColorEdit4(l, &v.r, flags);
        });
    }
    void Enum(const char* name, FieldKind k, int& v, const EnumInfo& info) override {
        Widget(name, k, [&](const char* l) {
            // A number that has no name in the enum is previewed as "?" and stays as it is until
            // an entry is picked.
            const char* now = info.NameOf(v);
            if (!ImGui::BeginCombo(l, now ? now : "?")) return;
            for (const auto& [valueName, value] : info.values)
                if (ImGui::Selectable(valueName.c_str(), value == v)) v = value;
            ImGui::EndCombo();
        });
    }
    void Reference(const char* name, FieldKind k, RefBase& r) override {
        Widget(name, k, [&](const char* l) {
            Object* now = r.GetObject();
            // Two kinds of empty are told apart: "None" was never set, while "Missing" was set but
            // its object cannot be found now.
            const std::string shown = now ? now->DisplayName() : r.IsUnset() ? "None" : "Missing";
            const std::string preview = shown + " (" + r.TargetTypeName() + ")";
            // Assets (materials) and template files are chosen in the scene file, not here.
            if (AssetRegistry::Instance().Find(r.TargetTypeName()) || !scene_) {
                ImGui::BeginDisabled();
                std::string text = preview;
                ImGui::InputText(l, &text, ImGuiInputTextFlags_ReadOnly);
                ImGui::EndDisabled();
                return;
            }
            if (!ImGui::BeginCombo(l, preview.c_str())) return;
            // Takes effect at once. The snapshot below is taken after this, so the trials restore
            // the cleared reference and not the old target.
            if (ImGui::Selectable("None", now == nullptr)) r.Reset();
            NotePick("None");
            // The scene's objects that fit the reference, as the scene file's loader would
            // take them (an object, or its component of the wanted type).
            const RefSnapshot kept(r);
            std::vector<SceneObject*> objects;
            for (SceneObject* root : scene_->RootObjects())
                CollectObjects(*root, objects);
            // The pick is only remembered here and assigned after the loop, because the loop goes
            // on trying the remaining objects on the same reference.
            SceneObject* chosen = nullptr;
            for (SceneObject* g : objects) {
                // A target that does not fit leaves the reference unset: put it back either way.
                const bool fitting = r.Assign(g);
                Object* fits = r.GetObject();
                static_cast<RefBase&>(r) = kept;
                if (!fitting) continue;
                // The object's address keeps entries apart when two objects have the same path.
                ImGui::PushID(g);
                if (ImGui::Selectable(g->Path().c_str(), fits == now)) chosen = g;
                NotePick(g->Path());
                ImGui::PopID();
            }
            // A pick the field's rule refuses (a camera rig following itself) is undone.
            if (chosen && r.Assign(chosen))
                if (const char* why = field_ && field_->rule ? field_->rule(component_) : nullptr) {
                    static_cast<RefBase&>(r) = kept;
                    Refused(name, why);
                }
            ImGui::EndCombo();
        });
    }
    void Event(const char* name, FieldKind k, SceneEvent&) override {
        Widget(name, k, [&](const char* l) { ImGui::LabelText(l, "scene event (set in the scene file)"); });
    }
    // Shows the element count beside the name but uses the plain name as the node's id, so a list
    // stays open when its count changes. Returns whether the node is open; EndList belongs only to
    // an open one, as it pops what is pushed here.
    bool BeginList(const char* name, FieldKind k, std::size_t& count) override {
        // Label is asked before Id, because Id moves the element counter on. The third list inside
        // a list reads "[2]" here and leaves the counter at 3.
        const std::string label = Label(name) + " (" + std::to_string(count) + ")";
        const bool open = ImGui::TreeNode(Id(name).c_str(), "%s", label.c_str());
        // Must come before the push below: NoteField records only while no list or record is open,
        // and this node itself still lies outside its own contents.
        NoteField(name);
        if (open) {
            depth_.push_back(0);
            // A list inside run-time state is run-time state too, whatever its own kind says, so
            // its elements are drawn disabled.
            readOnly_.push_back(k == FieldKind::Runtime || Inherited());
        }
        return open;
    }
    // Undoes an open BeginList: both stacks and ImGui's tree level go back together, or later
    // fields would get wrong indices and indentation.
    void EndList() override {
        depth_.pop_back();
        readOnly_.pop_back();
        ImGui::TreePop();
    }
    bool BeginRecord(const char* name, FieldKind k) override {
        const bool open = ImGui::TreeNode(Id(name).c_str(), "%s", Label(name).c_str());
        NoteField(name);
        if (open) {
            depth_.push_back(0);
            readOnly_.push_back(k == FieldKind::Runtime || Inherited());
        }
        return open;
    }
    void EndRecord() override {
        depth_.pop_back();
        readOnly_.pop_back();
        ImGui::TreePop();
    }
    bool Reads() const override { return false; }

private:
    // The innermost entry is enough, because each one was pushed with its parent's answer already
    // mixed in.
    bool Inherited() const { return !readOnly_.empty() && readOnly_.back(); }

    /// A field's name, or a list element's index.
    std::string Label(const char* name) {
        if (name) return name;
        return "[" + std::to_string(depth_.empty() ? 0 : depth_.back()) + "]";
    }
    // Hands out the label and, for an unnamed element, moves the innermost counter on, so three
    // elements become "[0]", "[1]" and "[2]". Call it once per element: a second call would skip
    // an index.
    std::string Id(const char* name) {
        const std::string label = Label(name);
        if (!name && !depth_.empty()) ++depth_.back();
        return label;
    }
    // Reads the last item's rectangle, so it must directly follow the entry it records. Entries
    // with the same text share one key, and the last one drawn keeps it.
    void NotePick(const std::string& what) {
        items_["pick:" + what] = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                  {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
    }
    /// The last item's place; `width`, when given, is its widget's own, without the name
    /// beside it (a click on the name does not reach the widget).
    void NoteField(const char* name, float width = 0) {
        // The key holds just the type and the field name, which could not tell elements of a list
        // or fields of a record apart, so only named fields at the top level are recorded.
        if (!depth_.empty() || !name) return;
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        // An item from x 10 to 300 whose widget is 200 wide is recorded as 10 to 210, leaving out
        // the name beside it. A width of 0 records the item as it is.
        items_["field:" + typeName_ + "." + name] = {
            {min.x, min.y}, {width > 0 ? std::min(max.x, min.x + width) : max.x, max.y}};
    }

    /// Where a field's name was drawn: on its own line, or beside the widget just drawn.
    void NoteName(const char* name, const FieldPlace& place, InspectorRect stackedRect) {
        if (!depth_.empty() || !name) return;
        // For a stacked name the caller has measured the place already, since the last item is by
        // now the widget under it.
        InspectorRect r = stackedRect;
        if (!place.stacked) {
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            // ImGui draws a label one inner spacing to the right of its widget. With the widget at
            // x 10, 200 wide, a spacing of 4 and a name of 60, the name runs from 214 to 274.
            r = {{min.x + place.width + ImGui::GetStyle().ItemInnerSpacing.x, min.y},
                 {min.x + place.width + ImGui::GetStyle().ItemInnerSpacing.x +
                      ImGui::CalcTextSize(name, nullptr, true).x,
                  max.y}};
        }
        items_["name:" + typeName_ + "." + name] = r;
    }

    static bool Finite(float f) { return std::isfinite(f); }
    static bool Finite(const Vec2& v) { return Finite(v.x) && Finite(v.y); }
    static bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
    static bool Finite(const Quat& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z) && Finite(v.w); }
    static bool Finite(const Rgba& v) { return Finite(v.r) && Finite(v.g) && Finite(v.b) && Finite(v.a); }
    // Takes the types that cannot be infinite, such as bool, int and std::string. For an int it is
    // the exact match and wins over converting to float; for the types listed above, the plain
    // overloads win.
    template <class T>
    static bool Finite(const T&) {
        return true;
    }

    /// An edit that a scene file could not hold (a number past a float) or that breaks the
    /// field's rule (a negative size, a body without mass) is undone and told, so that what is
    /// saved loads again.
    template <class T, class F>
    void Kept(const char* name, FieldKind k, T& v, F&& draw) {
        // The widget writes straight into the field, so the old value has to be saved before it is
        // drawn.
        const T before = v;
        Widget(name, k, draw);
        if (v == before) return;
        // The finite test comes first, so a rule is never asked about an infinite or NaN number.
        // The rule gets the whole component and is therefore asked while the new value is still in
        // place; a null answer means it agrees.
        const char* why = !Finite(v)               ? "not a finite number"
                          : field_ && field_->rule ? field_->rule(component_)
                                                   : nullptr;
        if (!why) return;
        v = before;
        Refused(name, why);
    }

    // Names the field set by SetField if there is one, so a refused element inside a list is
    // reported under the list's field. The name given by the visit is the fallback.
    void Refused(const char* name, const char* why) {
        const std::string line = "error: " + typeName_ + "." +
                                 (field_ ? field_->name : std::string(name ? name : "?")) + " on '" +
                                 component_.sceneObject().Path() + "' keeps its value: " + why;
        // The widget offers its text again when it lets go: one line for the one edit.
        if (messages_.empty() || messages_.back() != line) Say(messages_, line);
    }

    /// A text field: typing goes into the draft, and the field takes it, through Kept's rule,
    /// when the widget lets go after an edit (Enter, or a click elsewhere).
    template <class T, class F>
    void Typed(const char* name, FieldKind k, T& v, F&& draw) {
        // Kept sees a change only in the frame in which the draft is written, so its rule judges
        // finished values. Typing 0.5 over 1 passes through 0 on the way, and a rule that forbids
        // 0 does not get to see it.
        Kept(name, k, v, [&](const char* l) { EditDraft(draft_, l, v, draw); });
    }

    // The common frame around each single-value widget: it settles id, read-only state and place,
    // lets `draw` put the widget there, and records where widget and name ended up. `draw`
    // receives the label to use, which differs between the two layouts.
    template <class F>
    void Widget(const char* name, FieldKind k, F&& draw) {
        const bool readOnly = k == FieldKind::Runtime || Inherited();
        // Taken once and reused, because each call for a list element moves the counter on.
        const std::string id = Id(name);
        ImGui::PushID(id.c_str());
        if (readOnly) ImGui::BeginDisabled();
        const FieldPlace place = PlaceField(id.c_str(), longestName_);
        InspectorRect nameRect{};
        if (place.stacked) {
            // The name on a line of its own, the widget under it as wide as the panel; the
            // widget keeps the id it has beside its name.
            ImGui::TextUnformatted(id.c_str());
            // The name's rectangle must be read now: once the widget is drawn, it is the last
            // item.
            nameRect = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                        {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
            ImGui::PushItemWidth(place.width);
            // ImGui does not show what follows "##", so the name already drawn above is not
            // repeated beside the widget.
            const std::string hidden = "##" + id;
            ImGui::PushID("stacked");
            draw(hidden.c_str());
            ImGui::PopID();
            ImGui::PopItemWidth();
        } else {
            ImGui::SetNextItemWidth(place.width);
            draw(id.c_str());
        }
        if (readOnly) ImGui::EndDisabled();
        // These two read the last item's rectangle, so nothing may be drawn between the widget and
        // them.
        NoteField(name, place.width);
        NoteName(name, place, nameRect);
        ImGui::PopID();
    }

    Component& component_;
    // Refers to the name inside the component's type description instead of copying it.
    const std::string& typeName_;
    Scene* scene_;
    std::map<std::string, InspectorRect>& items_;
    std::vector<std::string>& messages_;
    TypedDraft& draft_;
    // Null until SetField is called; without a field no rule is applied. It stays on the top-level
    // field while that field's list elements and record members are visited.
    const FieldInfo* field_ = nullptr;
    float longestName_ = 0;
    std::vector<int> depth_;     ///< Element counters of the open lists and records.
    std::vector<bool> readOnly_; ///< Whether each open list or record is run-time state.
};

/// The type and its bases, the root first.
std::vector<const TypeInfo*> Chain(const TypeInfo& type) {
    // Follows the base pointers from the type itself up to the root and then turns the list round,
    // so inherited fields and commands are drawn above the type's own.
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t = &type; t; t = t->base)
        out.push_back(t);
    std::reverse(out.begin(), out.end());
    return out;
}

// Gives queued actions a handle that does not keep the object alive: an action locks it when it
// runs and does nothing if the object is gone by then. weak_from_this yields a pointer to a base
// class, hence the cast to T by way of a shared pointer.
template <class T>
std::weak_ptr<T> WeakOf(T& o) {
    return std::static_pointer_cast<T>(o.weak_from_this().lock());
}

} // namespace

// Records the rectangle of the last item drawn, so it has to follow that item directly. A key used
// twice in a frame keeps the later place.
void InspectorPanels::Note(const std::string& key) {
    items[key] = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                  {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
}

// Reads the current window, so it must be called between Begin and End. The panels call it outside
// their `if`, which records a collapsed window as well.
void InspectorPanels::NotePanel(const char* name) {
    const ImVec2 at = ImGui::GetWindowPos();
    ImVec2 size = ImGui::GetWindowSize();
    if (ImGui::IsWindowCollapsed()) size.y = ImGui::GetFrameHeight(); // its title bar alone
    const InspectorRect r{{at.x, at.y}, {at.x + size.x, at.y + size.y}};
    items[std::string("panel:") + name] = r;
    // What lies inside its frame and scroll bar: a widget beyond it is cut off.
    const ImVec2 from = ImGui::GetWindowContentRegionMin(), to = ImGui::GetWindowContentRegionMax();
    // ImGui gives the content region relative to the window's corner; adding the window's position
    // makes it comparable with the other rectangles.
    items[std::string("content:") + name] = {{at.x + from.x, at.y + from.y}, {at.x + to.x, at.y + to.y}};
    panelRects.push_back(r);
}

void InspectorPanels::Build(PanelContext& ctx) {
    items.clear();
    panelRects.clear();
    Objects(ctx);
    ObjectPanel(ctx);
    RunPanel(ctx);
    PreviewPanel(ctx);
}

// Runs what the panels queued, in the order of the clicks. The queue is moved out first, so an
// action that queues another does not disturb this loop; the new one waits for the next call. An
// exception ends only the action that threw it: it becomes an error line and the next action still
// runs.
void InspectorPanels::CarryOut(PanelContext& ctx) {
    auto todo = std::move(pending_);
    pending_.clear();
    for (auto& action : todo) {
        try {
            action(ctx);
        } catch (const std::exception& e) {
            Say(ctx.messages, std::string("error: ") + e.what());
        }
    }
}

// --- Objects -----------------------------------------------------------------------------

void InspectorPanels::ObjectNode(SceneObject& g, const std::string& sceneName) {
    if (g.IsDestroyed()) return;
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    bool anyChild = false;
    for (auto& ch : g.children())
        anyChild = anyChild || !ch->IsDestroyed();
    // A leaf pushes no tree level, so it must not be popped either. An object whose children are
    // all destroyed counts as a leaf.
    if (!anyChild) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
    if (Selection::IsSelected(g)) flags |= ImGuiTreeNodeFlags_Selected;
    const bool dim = !g.activeInTree();
    if (dim) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    const bool open = ImGui::TreeNodeEx(&g, flags, "%s", g.name().c_str());
    if (dim) ImGui::PopStyleColor();
    Note("object:" + sceneName + ":" + g.Path());
    // A click on the arrow only opens or closes the node and leaves the selection as it was.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) Selection::Set(g);
    // A leaf may also report itself open, so anyChild is tested again to keep TreePop matched with
    // a push.
    if (open && anyChild) {
        for (auto& ch : g.children())
            ObjectNode(*ch, sceneName);
        ImGui::TreePop();
    }
}

void InspectorPanels::Objects(PanelContext& ctx) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({0, 0}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({display.x * 0.46f, display.y * 0.36f}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Objects")) {
        auto scene = [&](Scene& s, const std::string& label, bool openFirst) {
            // Scenes may share a name; the address keeps their headers and the nodes under them
            // apart.
            ImGui::PushID(&s);
            // Applied once per header: the active scene starts open and the others closed, and
            // after that the user's own folding is kept.
            ImGui::SetNextItemOpen(openFirst, ImGuiCond_Once);
            const bool preview = IsPreviewScene(s);
            if (preview) ImGui::PushStyleColor(ImGuiCol_Text, kMarked);
            const bool open = ImGui::CollapsingHeader(label.c_str());
            if (preview) ImGui::PopStyleColor();
            Note((preview ? "prediction scene:" : "scene:") + s.name());
            if (open)
                for (SceneObject* root : s.RootObjects())
                    ObjectNode(*root, s.name());
            ImGui::PopID();
        };
        Scene* active = &ctx.runner.activeScene();
        for (const auto& s : ctx.runner.openScenes()) {
            std::string label = s->name();
            if (IsPreviewScene(*s)) label += "  [prediction]";
            if (s.get() == active) label += "  (active)";
            scene(*s, label, s.get() == active);
        }
        // Objects that survive scene loads live in a scene of their own, which is listed only
        // while it holds any.
        if (ctx.runner.persistentScene().rootCount() > 0)
            scene(ctx.runner.persistentScene(), "Kept across loads", false);
    }
    NotePanel("Objects");
    ImGui::End();
}

// --- The selected object --------------------------------------------------------------------

void InspectorPanels::ComponentSection(PanelContext& ctx, Component& c) {
    const TypeInfo& type = c.Type();
    // An object can carry two components of one type; the address keeps their widgets and drafts
    // apart.
    ImGui::PushID(&c);
    const bool open = ImGui::CollapsingHeader(type.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    Note("component:" + type.name);
    if (open) {
        bool on = c.enabled();
        if (ImGui::Checkbox("enabled", &on)) {
            auto weak = WeakOf(c);
            // Switched later, from CarryOut, because enabling or disabling may run the component's
            // own code while this window is still walking the object's components.
            pending_.push_back([weak, on](PanelContext&) {
                if (auto p = weak.lock(); p && !p->IsDestroyed()) p->SetEnabled(on);
            });
        }
        FieldEditor editor(c, c.sceneObject().scene(), items, ctx.messages, draft_);
        // Measured over the whole chain of types, run-time fields included, before anything is
        // drawn: every widget of the section needs the final width.
        float longest = 0;
        for (const TypeInfo* t : Chain(type))
            for (const FieldInfo& f : t->fields)
                longest = std::max(longest, ImGui::CalcTextSize(f.name.c_str()).x);
        editor.SetLongestName(longest);
        bool anyRuntime = false;
        for (const TypeInfo* t : Chain(type)) {
            // Starts empty for each type of the chain, so a derived type draws its heading again
            // even if its base ended in a group of the same name.
            std::string group;
            for (const FieldInfo& f : t->fields) {
                // Held back for the closed node below, so that values nobody can edit do not stand
                // between the editable ones.
                if (f.kind == FieldKind::Runtime) {
                    anyRuntime = true;
                    continue;
                }
                // A heading is drawn when the group changes, not once per group: fields grouped A,
                // A, none, A give two headings A. A field without a group ends the one before it
                // silently.
                if (f.group != group) {
                    group = f.group;
                    if (!group.empty()) {
                        ImGui::Spacing();
                        ImGui::TextColored(kHeading, "%s", group.c_str());
                        Note("heading:" + type.name + "." + group);
                        ImGui::Separator();
                    }
                }
                // The editor must know the field before the visit, as Kept takes the rule and the
                // reported name from it.
                editor.SetField(f);
                f.visit(c, editor);
            }
        }
        if (anyRuntime && ImGui::TreeNode("Run-time state")) {
            for (const TypeInfo* t : Chain(type))
                for (const FieldInfo& f : t->fields)
                    if (f.kind == FieldKind::Runtime) {
                        editor.SetField(f);
                        f.visit(c, editor);
                    }
            ImGui::TreePop();
        }
        // The value -1 means that no button has been drawn yet, so the first one never joins the
        // line above it.
        float rowEnd = -1; // where the last button of the row ends, in window pixels
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        for (const TypeInfo* t : Chain(type))
            for (const CommandInfo& cmd : t->commands) {
                // The buttons stand in a row while they fit and go on below when they do not.
                const ImGuiStyle& style = ImGui::GetStyle();
                const float wide = ImGui::CalcTextSize(cmd.menuText.c_str()).x + style.FramePadding.x * 2;
                // With the right edge at 400, the last button ending at 300 and a spacing of 8, a
                // button 90 wide ends at 398 and joins the row; one 95 wide would reach 403 and
                // starts a new line.
                if (rowEnd >= 0 && rowEnd + style.ItemSpacing.x + wide <= right) ImGui::SameLine();
                if (ImGui::Button(cmd.menuText.c_str())) {
                    auto weak = WeakOf(c);
                    // Points into the type's command list, which therefore has to stay in place
                    // until CarryOut runs the action.
                    const CommandInfo* command = &cmd;
                    pending_.push_back([weak, command](PanelContext& pc) {
                        auto p = weak.lock();
                        if (!p || p->IsDestroyed()) return;
                        Component& target = *p;
                        Scene* scene = target.sceneObject().scene();
                        if (!scene) return;
                        // A command orders the scene as designed; once the game has run in it,
                        // its routines and moved pieces would be taken for the command's.
                        if (pc.played && pc.played(*scene)) {
                            Say(pc.messages,
                                "error: \"" + command->menuText + "\" runs on '" + scene->name() +
                                    "' as it is loaded, before the game runs in it: Hold, Reload, "
                                    "then run it");
                            return;
                        }
                        // Design-time commands act on the scene as designed: the game holds.
                        pc.pauseRequested = true;
                        // Runs the command to its end or to the frame limit before returning; the
                        // outcome carries its log, the changes found and whether it finished.
                        const DesignCommandOutcome done = RunDesignCommand(
                            pc.runner, *scene, target, *command, pc.options.commandMaxFrames);
                        std::string head = target.Type().name + " \"" + command->menuText + "\" on '" +
                                           target.sceneObject().Path() + "'";
                        if (done.frames > 0)
                            head += ", " + std::to_string(done.frames) +
                                    (done.frames == 1 ? " design frame" : " design frames");
                        Say(pc.messages, head);
                        for (const LogLine& l : done.log)
                            Say(pc.messages, (l.error ? "error: " : "") + l.text);
                        // One verdict at most, the most telling first: running out of frames, then
                        // failure, then no change. The changes themselves are listed after it in
                        // any case, since a failed command may have altered something before it
                        // stopped.
                        if (done.stillRunning)
                            Say(pc.messages, "error: \"" + command->menuText + "\" was still running after " +
                                                 std::to_string(done.frames) + " design frames");
                        else if (done.failed)
                            Say(pc.messages, "error: \"" + command->menuText + "\" failed");
                        else if (done.changes.empty())
                            Say(pc.messages, "nothing changed");
                        for (const std::string& l : done.changes)
                            Say(pc.messages, l);
                        if (!done.changes.empty() && !done.savedDataChanged)
                            Say(pc.messages, "none of it is saved with the scene");
                    });
                }
                Note("command:" + type.name + "." + cmd.menuText);
                rowEnd = ImGui::GetItemRectMax().x;
            }
    }
    ImGui::PopID();
}

void InspectorPanels::ComponentPicker(SceneObject& g) {
    if (ImGui::Button("Attach...")) ImGui::OpenPopup("attach");
    // Must come before the popup is drawn, while the button is still the last item.
    Note("button:Attach...");
    if (!ImGui::BeginPopup("attach")) return;
    const TypeInfo* chosen = nullptr;
    auto all = TypeRegistry::Instance().All();
    std::vector<const TypeInfo*> withMenu;
    for (const TypeInfo* t : all)
        if (t->create && !t->menuPath.empty()) withMenu.push_back(t);
    // Sorting by path puts entries of one submenu next to each other.
    std::sort(withMenu.begin(), withMenu.end(), [](auto* a, auto* b) { return a->menuPath < b->menuPath; });
    // Menu paths ("Prediction System/Utility/Trajectory Prediction Drawer") become submenus.
    for (const TypeInfo* t : withMenu) {
        std::vector<std::string> parts;
        for (std::size_t from = 0;;) {
            const std::size_t slash = t->menuPath.find('/', from);
            // Without a further slash the count is npos, which takes the rest of the text. "A/B/C"
            // gives the parts A, B and C, and a path without a slash gives one part.
            parts.push_back(t->menuPath.substr(from, slash == std::string::npos ? slash : slash - from));
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        std::size_t opened = 0;
        std::string key = "menu:";
        // Opens every part but the last as a submenu and stops at the first closed one. For
        // "A/B/C" with A open and B closed, `opened` ends at 1, so the item is not drawn and
        // exactly one EndMenu follows.
        while (opened + 1 < parts.size()) {
            const bool open = ImGui::BeginMenu(parts[opened].c_str());
            key += parts[opened];
            Note(key);
            key += "/";
            if (!open) break;
            ++opened;
        }
        // True only if all the submenus are open; a path of one part has none to open and is drawn
        // straight into the popup.
        if (opened + 1 == parts.size()) {
            if (ImGui::MenuItem(parts.back().c_str())) chosen = t;
            Note(key + parts.back());
        }
        for (std::size_t i = 0; i < opened; ++i)
            ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("By type")) {
        for (const TypeInfo* t : all)
            if (t->create && t != &Transform::StaticType() && ImGui::MenuItem(t->name.c_str())) chosen = t;
        ImGui::EndMenu();
    }
    ImGui::EndPopup();
    if (!chosen) return;
    auto weak = WeakOf(g);
    // Attached later, because ObjectPanel reaches this picker in the middle of drawing the object.
    // The type description is captured as a plain pointer, the object as a weak one, since it may
    // be destroyed before the action runs.
    pending_.push_back([weak, chosen](PanelContext& pc) {
        auto p = weak.lock();
        if (!p || p->IsDestroyed()) return;
        p->AddAsDesigner(*chosen);
        Say(pc.messages, "added " + chosen->name + " to '" + p->Path() + "'");
    });
}

void InspectorPanels::ObjectPanel(PanelContext& ctx) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({0, display.y * 0.36f}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({display.x * 0.46f, display.y * 0.64f}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Object")) {
        SceneObject* g = Selection::Selected();
        if (!g) {
            ImGui::TextDisabled("Select an object in the hierarchy.");
        } else {
            std::string name = g->name();
            // The name goes through the same draft as the component fields: the object is renamed
            // once, when the field lets go, and not with every letter. That matters because paths,
            // and the keys made from them, contain the name.
            EditDraft(draft_, "name", name, [](const char* l, std::string& d) { ImGui::InputText(l, &d); });
            if (name != g->name()) g->SetName(name);
            Note("field:name");
            bool active = g->activeFlag();
            if (ImGui::Checkbox("active", &active)) {
                auto weak = WeakOf(*g);
                pending_.push_back([weak, active](PanelContext&) {
                    if (auto p = weak.lock(); p && !p->IsDestroyed()) p->SetActive(active);
                });
            }
            ImGui::SameLine();
            ImGui::TextDisabled("tag %s, layer %d", g->tag().c_str(), g->layer());
            if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
                Transform& t = g->transform();
                // The values are read afresh each frame and written back only when a drag changes
                // them, so movement by the game shows here and is not overwritten. These edits act
                // at once, without the draft or a field rule.
                Vec3 p = t.localPosition(), e = t.localEuler(), s = t.localScale();
                if (ImGui::DragFloat3("position", &p.x, 0.05f, 0, 0, "%g")) t.SetLocalPosition(p);
                Note("field:Transform.position");
                if (ImGui::DragFloat3("rotation", &e.x, 0.5f, 0, 0, "%g")) t.SetLocalEuler(e);
                if (ImGui::DragFloat3("scale", &s.x, 0.01f, 0, 0, "%g")) t.SetLocalScale(s);
            }
            for (const auto& c : g->components()) {
                // The transform has its own section above, so it is skipped among the components.
                if (c->IsDestroyed() || dynamic_cast<Transform*>(c.get())) continue;
                ComponentSection(ctx, *c);
            }
            ImGui::Separator();
            ComponentPicker(*g);
        }
    }
    NotePanel("Object");
    ImGui::End();
}

// --- The game --------------------------------------------------------------------------------

void InspectorPanels::RunPanel(PanelContext& ctx) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({display.x * 0.47f, 0}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({display.x * 0.53f, display.y * 0.2f}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Run")) {
        // Only a request is left in the context; nothing here stops or starts the game itself.
        if (ImGui::Button(ctx.paused ? "Run" : "Hold")) ctx.pauseRequested = !ctx.paused;
        Note(ctx.paused ? "button:Run" : "button:Hold");
        ImGui::SameLine();
        ImGui::BeginDisabled(!ctx.paused);
        if (ImGui::Button("Step once")) ctx.stepRequested = true;
        ImGui::EndDisabled();
        Note("button:Step once");
        ImGui::SameLine();
        if (ImGui::Button("Save")) {
            pending_.push_back([](PanelContext& pc) {
                Scene& scene = pc.runner.activeScene();
                // Without a sceneFile callback the path is empty, which is reported below as a
                // scene that has no file.
                const std::filesystem::path file = pc.options.sceneFile ? pc.options.sceneFile(scene) : "";
                if (file.empty()) {
                    Say(pc.messages, "error: '" + scene.name() + "' has no file to save to");
                    return;
                }
                // If writing throws, CarryOut reports the error and the line that says "saved" is
                // not reached.
                SaveSceneFile(scene, file);
                Say(pc.messages, "saved '" + scene.name() + "' to " + file.generic_string());
            });
        }
        Note("button:Save");
        ImGui::SameLine();
        if (ImGui::Button("Reload")) {
            pending_.push_back([](PanelContext& pc) {
                Scene& scene = pc.runner.activeScene();
                // Name, index and the selected path are all copied before the load, because the
                // scene and its objects may not outlive it.
                const std::string name = scene.name();
                const int index = scene.buildIndex();
                // The same object is selected again in the fresh scene, found by its path.
                SceneObject* was = Selection::Selected();
                // A selection in another scene gives an empty path, and the search after the load
                // is then skipped.
                const std::string path = was && was->scene() == &scene ? was->Path() : "";
                // A negative index means the scene cannot be loaded by number, so the load is not
                // tried at all.
                if (index < 0 || !pc.runner.LoadSceneNow(index)) {
                    Say(pc.messages, "error: '" + name + "' could not be reloaded");
                    return;
                }
                Say(pc.messages, "reloaded '" + name + "'");
                if (path.empty()) return;
                std::vector<SceneObject*> all;
                // The active scene is asked for again: the reference taken above belongs to the
                // scene before the reload.
                for (SceneObject* root : pc.runner.activeScene().RootObjects())
                    CollectObjects(*root, all);
                for (SceneObject* g : all)
                    if (g->Path() == path) {
                        Selection::Set(*g);
                        // If several objects share the path, the first in tree order is selected.
                        break;
                    }
            });
        }
        Note("button:Reload");
        float scale = ctx.runner.time.timeScale;
        if (ImGui::SliderFloat("time scale", &scale, 0, 4, "%.2f"))
            ctx.runner.time.timeScale = std::max(scale, 0.0f);
        ImGui::Checkbox("debug overlay (F1)", &RenderSystem::Get().debugOverlay);
        ImGui::TextDisabled("frame %llu, %.2f s", static_cast<unsigned long long>(ctx.runner.time.frameCount),
                            ctx.runner.time.time);
        ImGui::Separator();
        ImGui::BeginChild("messages");
        for (const std::string& m : ctx.messages) {
            // Tests whether the line starts with the prefix; the colour depends on nothing else,
            // so an error has to be told with exactly "error: " in front.
            const bool error = m.rfind("error: ", 0) == 0;
            if (error) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4{1, 0.45f, 0.4f, 1});
            // Wrapped at the panel's edge: a path or a reason at the end of a line is read whole.
            ImGui::TextWrapped("%s", m.c_str());
            // The place in the list is found from the addresses, which works because a vector
            // stores its elements in one block. Once old messages are dropped, the same number
            // stands for a different line.
            Note("message:" + std::to_string(&m - ctx.messages.data()));
            if (error) ImGui::PopStyleColor();
        }
        // Follows new messages only if the view is already at the bottom; someone who has scrolled
        // up to read stays where they are.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
        ImGui::EndChild();
    }
    NotePanel("Run");
    ImGui::End();
}

void InspectorPanels::PreviewPanel(PanelContext& ctx) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({display.x * 0.47f, display.y * 0.72f}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({display.x * 0.53f, display.y * 0.28f}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowCollapsed(true, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Preview")) {
        // The same buffer is filled anew in each frame, so it is emptied first to keep old points
        // out. A collapsed window skips this, and the callback is not asked at all.
        preview_.entries.clear();
        preview_.source.clear();
        if (!ctx.options.lastPreview || !ctx.options.lastPreview(preview_)) {
            ImGui::TextDisabled("No preview has run.");
        } else {
            int contacts = 0;
            // Each contact flag adds 1 or 0.
            for (const auto& e : preview_.entries)
                contacts += e.contact;
            ImGui::Text("%s: %d points, %d contacts", preview_.source.c_str(),
                        static_cast<int>(preview_.entries.size()), contacts);
            Note("preview:summary");
            const ImGuiTableFlags flags =
                ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_BordersInnerV;
            if (ImGui::BeginTable("timeline", 4, flags)) {
                // Keeps the header row in sight while the points scroll under it.
                ImGui::TableSetupScrollFreeze(0, 1);
                ImGui::TableSetupColumn("#");
                ImGui::TableSetupColumn("time");
                ImGui::TableSetupColumn("position");
                ImGui::TableSetupColumn("contact (point, normal)");
                ImGui::TableHeadersRow();
                // Submits only the rows in view, so a long preview costs no more to draw than a
                // short one. The loop therefore runs over index ranges given by the clipper, and
                // `i` is still the point's own number.
                ImGuiListClipper clipper;
                clipper.Begin(static_cast<int>(preview_.entries.size()));
                while (clipper.Step())
                    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                        const auto& e = preview_.entries[static_cast<std::size_t>(i)];
                        ImGui::TableNextRow();
                        ImGui::TableNextColumn();
                        ImGui::Text("%d", i);
                        ImGui::TableNextColumn();
                        ImGui::Text("%.3f", e.time);
                        ImGui::TableNextColumn();
                        ImGui::Text("%.2f %.2f %.2f", e.position.x, e.position.y, e.position.z);
                        // Moves on to the contact column for each point; one without a contact
                        // leaves its cell empty.
                        ImGui::TableNextColumn();
                        if (e.contact)
                            ImGui::TextColored(kMarked, "%.2f %.2f %.2f / %.2f %.2f %.2f", e.contactPoint.x,
                                               e.contactPoint.y, e.contactPoint.z, e.contactNormal.x,
                                               e.contactNormal.y, e.contactNormal.z);
                    }
                ImGui::EndTable();
            }
        }
    }
    NotePanel("Preview");
    ImGui::End();
}

} // namespace sc
