// The inspector's frame: input, the panels, the deferred actions and drawing over the game.
#include "platform/inspector/Inspector.hpp"

#include "platform/core/Reflect.hpp"
#include "platform/core/Runner.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Selection.hpp"
#include "platform/inspector/InspectorPanels.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Physics2D.hpp"
#include "platform/render/DebugShapes.hpp"
#include "platform/render/GlRenderBackend.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/render/Window.hpp"
#include "platform/tools/ColliderOutline.hpp"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace sc {

namespace {

constexpr Rgba kSelectedSolid{0.35f, 1.0f, 0.45f, 1.0f};
constexpr Rgba kSelectedTrigger{1.0f, 0.85f, 0.2f, 1.0f};

/// The selected object's markers and collider outlines, drawn while the inspector is open
/// and the debug overlay (which draws them itself) is off.
class SelectionHighlight final : public FrameContributor {
public:
    void Contribute(RenderFrame& f, Vec2) override {
        RenderSystem& rs = RenderSystem::Get();
        if (rs.debugOverlay) return;
        SceneObject* g = Selection::Selected();
        if (!g || !g->activeInTree()) return;
        const std::size_t lines = f.debugLines.size(), shapes = f.debugShapes.size();
        for (const auto& c : g->components()) {
            if (c->IsDestroyed() || !c->enabled()) continue;
            if (auto* src = dynamic_cast<DebugShapeSource*>(c.get())) {
                try {
                    src->DrawDebugShapesSelected();
                } catch (...) {
                    Runner::Current().ReportHookError(c.get(), "DrawDebugShapesSelected",
                                                      std::current_exception());
                }
            }
            AddColliderOutline(*g, *c, f, kSelectedSolid, kSelectedTrigger);
        }
        f.debugLines.insert(f.debugLines.end(), rs.debugShapeLines.begin(), rs.debugShapeLines.end());
        f.debugShapes.insert(f.debugShapes.end(), rs.debugShapeItems.begin(), rs.debugShapeItems.end());
        rs.debugShapeLines.clear();
        rs.debugShapeItems.clear();
        if (f.debugLines.size() != lines || f.debugShapes.size() != shapes) f.debugOverlay = true;
    }
};

} // namespace

struct Inspector::Impl {
    Impl(Window& w, GlRenderBackend& b, Runner& r, InspectorOptions o)
        : window(w), backend(b), runner(r), options(std::move(o)) {}

    Window& window;
    GlRenderBackend& backend;
    Runner& runner;
    InspectorOptions options;
    ImGuiContext* context = nullptr;
    bool backendsUp = false;
    SelectionHighlight highlight;

    // The pointer as the inspector last saw it (window pixels, top-left origin).
    Vec2 pointer{-1, -1};
    bool pointerDown = false;
    bool pressedSinceFrame = false;
    bool pressOnInspector = false; ///< The press that is down began over a panel.
    bool pressInGame = false;      ///< The press that is down went to the game.
    float wheel = 0;
    bool wantedPointer = false;  ///< The widgets wanted the pointer in the last frame.
    bool wantedKeyboard = false; ///< They took typed text in the last frame.
    /// The scenes open when the game last ran a frame: no longer as they were loaded.
    std::vector<std::uint64_t> played;

    InspectorPanels panels;

    bool OverPanels(Vec2 p) const {
        if (wantedPointer) return true;
        for (const InspectorRect& r : panels.panelRects)
            if (p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y) return true;
        return false;
    }

    void StartUp() {
        if (context) return;
        IMGUI_CHECKVERSION();
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // panel places are not written into the working folder
        io.LogFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui::GetStyle().Alpha = 0.96f;
        backendsUp = ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window.NativeWindow()),
                                                  window.NativeContext()) &&
                     ImGui_ImplOpenGL3_Init("#version 330 core");
    }

    void ShutDown() {
        if (!context) return;
        ImGui::SetCurrentContext(context);
        if (backendsUp) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
        }
        ImGui::DestroyContext(context);
        context = nullptr;
        backendsUp = false;
    }
};

Inspector::Inspector(Window& window, GlRenderBackend& backend, Runner& runner, InspectorOptions options)
    : impl_(std::make_unique<Impl>(window, backend, runner, std::move(options))) {}

Inspector::~Inspector() {
    Attach(false);
    impl_->ShutDown();
}

void Inspector::Attach(bool on) {
    Impl& s = *impl_;
    if (on) {
        s.StartUp();
        s.window.nativeEvents = [this](const void* e) {
            Impl& st = *impl_;
            ImGui::SetCurrentContext(st.context);
            const auto* ev = static_cast<const SDL_Event*>(e);
            // The pointer comes through HandleEvent (touch included); keys, text and the wheel
            // come from here.
            if (ev->type == SDL_MOUSEMOTION || ev->type == SDL_MOUSEBUTTONDOWN ||
                ev->type == SDL_MOUSEBUTTONUP)
                return;
            ImGui_ImplSDL2_ProcessEvent(ev);
        };
        s.backend.drawOver = [this] {
            Impl& st = *impl_;
            if (!st.backendsUp) return;
            ImGui::SetCurrentContext(st.context);
            if (ImDrawData* d = ImGui::GetDrawData(); d && d->Valid) ImGui_ImplOpenGL3_RenderDrawData(d);
        };
        auto& list = RenderSystem::Get().contributors;
        if (std::find(list.begin(), list.end(), &s.highlight) == list.end()) list.push_back(&s.highlight);
    } else {
        s.window.nativeEvents = nullptr;
        s.backend.drawOver = nullptr;
        if (Runner::CurrentOrNull() == &s.runner)
            if (RenderSystem* rs = RenderSystem::Find()) {
                auto& list = rs->contributors;
                list.erase(std::remove(list.begin(), list.end(), &s.highlight), list.end());
            }
        s.pointerDown = s.pressOnInspector = s.pressedSinceFrame = false;
        s.wantedPointer = s.wantedKeyboard = false;
    }
}

void Inspector::SetOpen(bool on) {
    if (on == open_) return;
    open_ = on;
    Attach(on);
    // Opened on a game that has run: its scenes are no longer as they were loaded.
    if (on && impl_->runner.time.frameCount > 0)
        for (const auto& scene : impl_->runner.openScenes())
            impl_->played.push_back(scene->handle());
    // A closed inspector holds nothing: the game runs on.
    if (!on) {
        paused_ = false;
        stepPending_ = false;
    }
}

void Inspector::SetPaused(bool on) {
    paused_ = on;
    if (!on) stepPending_ = false;
}

void Inspector::StepOnce() {
    if (paused_) stepPending_ = true;
}

bool Inspector::HandleEvent(const WindowEvent& e) {
    if (e.type == WindowEventType::KeyDown && e.key == keys::kF2) {
        SetOpen(!open_);
        return true;
    }
    if (!open_) return false;
    Impl& s = *impl_;
    const float h = static_cast<float>(s.window.Height());
    switch (e.type) {
    case WindowEventType::PointerDown: {
        s.pointer = {e.position.x, h - 1.0f - e.position.y};
        if (e.button != 0) return s.OverPanels(s.pointer); // the widgets use the primary one
        const bool mine = s.OverPanels(s.pointer);
        s.pointerDown = true;
        s.pressedSinceFrame = true;
        s.pressOnInspector = mine;
        s.pressInGame = !mine;
        return mine;
    }
    case WindowEventType::PointerMove:
        s.pointer = {e.position.x, h - 1.0f - e.position.y};
        if (s.pressInGame) return false;
        return s.pressOnInspector || s.OverPanels(s.pointer);
    case WindowEventType::PointerUp: {
        s.pointer = {e.position.x, h - 1.0f - e.position.y};
        if (e.button != 0) return s.OverPanels(s.pointer);
        s.pointerDown = false;
        // A press the game took ends in the game, wherever it is let go.
        const bool mine = !s.pressInGame;
        s.pressOnInspector = s.pressInGame = false;
        return mine;
    }
    case WindowEventType::KeyDown:
    case WindowEventType::KeyUp:
        return s.wantedKeyboard;
    default:
        return false;
    }
}

std::optional<float> Inspector::TakeGameStep(float realDt) {
    if (!open_) return realDt;
    if (paused_ && !stepPending_) return std::nullopt;
    stepPending_ = false;
    // The scenes the game is about to run in are no longer as they were loaded.
    std::vector<std::uint64_t>& played = impl_->played;
    played.clear();
    for (const auto& scene : impl_->runner.openScenes())
        played.push_back(scene->handle());
    if (!paused_) return realDt;
    const float scale = impl_->runner.time.timeScale;
    const float fixed = impl_->runner.time.fixedStep;
    // One fixed step of game time; with time stopped the frame runs without one.
    return scale > 0 ? fixed / scale : fixed;
}

void Inspector::BuildFrame() {
    if (!open_) return;
    Impl& s = *impl_;
    if (!s.backendsUp) return;
    ImGui::SetCurrentContext(s.context);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The panels lie in drawable pixels, as the game's screen does.
    io.DisplaySize = {static_cast<float>(s.window.Width()), static_cast<float>(s.window.Height())};
    io.DisplayFramebufferScale = {1, 1};
    io.MousePos = {s.pointer.x, s.pointer.y};
    io.MouseDown[0] = s.pointerDown || s.pressedSinceFrame;
    io.MouseDown[1] = io.MouseDown[2] = false;
    s.pressedSinceFrame = false;
    ImGui::NewFrame();

    PanelContext ctx{s.runner, s.options, paused_, messages_, false, std::nullopt, [&s](const Scene& scene) {
                         return std::find(s.played.begin(), s.played.end(), scene.handle()) != s.played.end();
                     }};
    s.panels.Build(ctx);
    if (ctx.stepRequested) StepOnce();
    if (ctx.pauseRequested) SetPaused(*ctx.pauseRequested);

    ImGui::Render();
    s.wantedPointer = io.WantCaptureMouse;
    s.wantedKeyboard = io.WantTextInput;
    // Structural changes wait until no panel walks the scenes.
    s.panels.CarryOut(ctx);
}

const std::map<std::string, InspectorRect>& Inspector::Items() const {
    return impl_->panels.items;
}

std::optional<InspectorRect> Inspector::ItemRect(std::string_view key) const {
    auto it = impl_->panels.items.find(std::string(key));
    if (it == impl_->panels.items.end()) return std::nullopt;
    return it->second;
}

} // namespace sc
