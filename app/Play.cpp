// The window (`slingcube play`) and offscreen screenshots: the app's only users of the
// renderer. Without the render module they report that no window is available.
#include "app/HeadlessRun.hpp"
#include "app/Rendering.hpp"
#include "app/Summary.hpp"
#include "app/WindowEvents.hpp"

#include "app/GameEngine.hpp"
#include "platform/core/Runner.hpp"
#include "platform/scenefile/BuildList.hpp"

#if SC_HAVE_RENDER
#include "platform/audio/Sound.hpp"
#include "platform/core/Haptics.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/GlRenderBackend.hpp"
#include "platform/render/PngFile.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "platform/render/Window.hpp"
#include "platform/tools/DebugOverlay.hpp"
#endif
#if SC_HAVE_INSPECTOR
#include "app/GameInspector.hpp"
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

namespace sc {

#if SC_HAVE_RENDER

// Members are constructed in declaration order, so the window exists when the backend is built on
// it. The size is fixed for the life of the object.
struct OffscreenRenderer::Impl {
    Impl(int w, int h) : window(WindowOptions::Offscreen(w, h)), backend(window), size{float(w), float(h)} {}
    Window window;
    GlRenderBackend backend; // destroyed before the window, as it must be
    Vec2 size;
};

OffscreenRenderer::OffscreenRenderer(int width, int height) : impl_(std::make_unique<Impl>(width, height)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
OffscreenRenderer::~OffscreenRenderer() = default;

// Draws the current scenes afresh rather than reusing an earlier Render, so it can be called on
// its own. `why` is set here when there are no pixels, and is otherwise left to WritePngFile.
bool OffscreenRenderer::Shoot(const std::string& path, std::string& why) {
    RenderScenes(impl_->backend, impl_->size);
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!impl_->backend.ReadPixels(rgba, w, h)) {
        why = "no pixels were rendered";
        return false;
    }
    return WritePngFile(path, rgba.data(), w, h, why);
}

void OffscreenRenderer::Render() {
    RenderScenes(impl_->backend, impl_->size);
    // Comes after the drawing so that a caller timing Render measures the finished frame and not
    // just the queued commands.
    impl_->backend.Finish();
}

std::string OffscreenRenderer::RendererName() const {
    return impl_->window.RendererName() + ", " + impl_->backend.Describe();
}

void SetScreenSize(int width, int height) {
    Screen::SetSize(width, height);
}

void AddDebugOverlay() {
    DebugOverlay::Get();
}

// Handles all waiting events and returns false once quitting was asked for. A quit does not end
// the loop, so events queued behind it are still processed.
bool PumpWindowEvents(Window& window, GlRenderBackend& backend, Runner& runner, Vec2& size,
                      const WindowEventFilter& swallow) {
    bool quit = false;
    for (const WindowEvent& e : window.PollEvents()) {
        // The filter goes first: an event it takes, Escape and resizes included, has no effect
        // below.
        if (swallow && swallow(e)) continue;
        InputEvent in;
        // Escape is used up here and does not reach the game's input.
        if (e.type == WindowEventType::Quit ||
            (e.type == WindowEventType::KeyDown && e.key == keys::kEscape)) {
            quit = true;
        } else if (e.type == WindowEventType::Resize) {
            // Clamped so that a window reported as 0 by 0 becomes 1 by 1 and no later step gets a
            // zero dimension.
            const int w = std::max(e.width, 1), h = std::max(e.height, 1);
            // `size` belongs to the caller and is what its render callback draws with, so it has
            // to change together with the backend and Screen, or drawing and pointer positions
            // would disagree.
            size = {float(w), float(h)};
            backend.Resize(w, h);
            Screen::SetSize(w, h);
        } else if (ToInputEvent(e, in)) {
            runner.input.Push(in);
        }
    }
    return !quit;
}

namespace {

// A window's game from its first frame to its last. Torn down in the order the parts rely on:
// the inspector and the runner before the backend, the backend before the window.
struct PlaySession {
    PlayOptions options;
    std::ostream* out = nullptr;
    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderBackend> backend;
    std::unique_ptr<Runner> runner;
#if SC_HAVE_INSPECTOR
    std::unique_ptr<Inspector> inspector;
#endif
    Vec2 size;
    std::chrono::steady_clock::time_point last;
    int frame = 0;
    std::vector<double> frameMs;

    ~PlaySession() {
#if SC_HAVE_INSPECTOR
        inspector.reset();
#endif
        runner.reset();
        backend.reset();
        window.reset();
    }

    // One frame; false once the player quits or the frames asked for are done.
    bool Frame() {
        if (options.frames && frame >= *options.frames) return false;
        ++frame;
        auto now = std::chrono::steady_clock::now();
        // A stall (a dragged window, a debugger) must not become one huge physics step.
        float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
        last = now;
#if SC_HAVE_INSPECTOR
        bool quit = !WindowFrame(*window, *backend, *runner, *inspector, size, dt);
#else
        bool quit = !PumpWindowEvents(*window, *backend, *runner, size);
        runner->Step(dt);
#endif
        window->Present();
        if (options.stats)
            frameMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - now).count());
        return !quit;
    }

    void End() {
        runner->EndPlay();
        if (options.stats && !frameMs.empty())
            *out << "median frame time (step + render + present, " << window->Width() << "x"
                 << window->Height() << " window on " << window->RendererName() << ", " << backend->Describe()
                 << "): " << DescribeFrameTimes(SummariseFrameTimes(frameMs)) << "\n";
    }
};

} // namespace

int Play(const PlayOptions& o, std::ostream& out, std::ostream& err) {
    BuildList list;
    int index = 0;
    try {
        list = BuildList::Read(FindScenesDir(o.scenesDir));
        if (o.scene && o.buildIndex) throw UsageError("give --scene or --build-index, not both");
        if (o.scene) {
            index = list.IndexOf(*o.scene);
            if (index < 0) throw UsageError("no scene named '" + *o.scene + "' in the build list");
        } else {
            index = o.buildIndex.value_or(0);
            if (index < 0 || index >= list.size())
                throw UsageError("--build-index is outside the build list");
        }
        if (o.frames && *o.frames < 1) throw UsageError("--frames must be 1 or more");
    } catch (const SceneFileError& e) {
        err << "slingcube play: " << e.what() << "\n";
        return 2;
    } catch (const UsageError& e) {
        err << "slingcube play: " << e.what() << "\n";
        return 2;
    }

    // Without a display SDL may "open" a window on its offscreen driver and the game would
    // run unseen until killed: say so at once instead.
    const char* noWindowHint =
        "; `slingcube demo` (what `make run` does without a display) plays the headless demo";
    if (std::string why = VisibleWindowProblem(); !why.empty()) {
        err << "slingcube play: " << why << noWindowHint << "\n";
        return 1;
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderBackend> backend;
    try {
        window = std::make_unique<Window>(WindowOptions{});
        const std::string driver = window->VideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (IsHiddenVideoDriver(driver) && !(asked && driver == asked)) {
            window.reset();
            err << "slingcube play: SDL found no display and fell back to its '" << driver << "' driver"
                << noWindowHint << "\n";
            return 1;
        }
        backend = std::make_unique<GlRenderBackend>(*window);
    } catch (const std::exception& e) {
        backend.reset();
        window.reset();
        err << "slingcube play: the window is not available: " << e.what() << noWindowHint << "\n";
        return 1;
    }

    // What the frames use belongs to the session, not to this call: in a browser the page
    // drives the frames after Play has returned.
    auto session = std::make_shared<PlaySession>();
    PlaySession& p = *session;
    p.options = o;
    p.out = &out;
    p.window = std::move(window);
    p.backend = std::move(backend);
    p.runner = std::make_unique<Runner>(o.seed.value_or(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
    Runner& runner = *p.runner;
    PrepareGameEngine(runner);
    // The sink first: a recovery from a corrupt preference file is told as it happens.
    // Development lines are for whoever debugs a level; a player's terminal shows errors.
    const bool verbose = o.verbose;
    runner.log.sink = [verbose](const LogLine& l) {
        if (l.error || verbose) std::cerr << (l.error ? "error: " : "") << l.text << "\n";
    };
    runner.prefs.Open(o.prefsFile.empty() ? PrefFile::DefaultPath() : o.prefsFile);
    std::string sound = "sound on";
    std::string why;
    if (auto device = OpenAudioDevice(why)) {
        runner.System<SoundSystem>().SetOutput(std::move(device));
    } else {
        sound = "no sound (" + why + ")";
        DevLog::Line("sound: no audio device (" + why + "); the game plays silently");
    }
    // The platform's vibration, where it has one (the browser's; none on the desktop).
    runner.System<HapticsSystem>().SetOutput(OpenHapticOutput());
    out << "slingcube play: " << p.window->RendererName() << ", " << p.window->Width() << "x"
        << p.window->Height() << ", " << p.backend->Describe() << ", " << sound
        << "; F1 shows the debug overlay"
#if SC_HAVE_INSPECTOR
        << ", F2 the inspector"
#endif
        << ", Escape (or closing the window) quits\n";

    list.Install(runner);
    p.size = {float(p.window->Width()), float(p.window->Height())};
    Screen::SetSize(p.window->Width(), p.window->Height());
    runner.render = [&p] { RenderScenes(*p.backend, p.size); };
    if (!runner.LoadSceneNow(index)) return 1;
    AddDebugOverlay(); // after the scene's own systems, so their order is the game's
#if SC_HAVE_INSPECTOR
    p.inspector = std::make_unique<Inspector>(*p.window, *p.backend, runner, GameInspectorOptions(list));
    p.inspector->SetOpen(o.inspector || o.edit);
    p.inspector->SetPaused(o.edit);
#endif
    p.last = std::chrono::steady_clock::now();
    RunFrameLoop([session] { return session->Frame(); }, [session] { session->End(); });
    return 0;
}

#else

// Empty but complete, which the unique_ptr member needs for its destructor.
struct OffscreenRenderer::Impl {};
// Because construction throws, no object exists to call the members below on; they are there so
// that callers compile and link unchanged.
OffscreenRenderer::OffscreenRenderer(int, int) {
    throw std::runtime_error("this build has no renderer");
}
OffscreenRenderer::~OffscreenRenderer() = default;
bool OffscreenRenderer::Shoot(const std::string&, std::string& why) {
    why = "this build has no renderer";
    return false;
}
void OffscreenRenderer::Render() {}
std::string OffscreenRenderer::RendererName() const {
    return {};
}
void SetScreenSize(int, int) {}
void AddDebugOverlay() {}

// Returns 1 without looking at the options, so here even bad arguments give 1 and not 2.
int Play(const PlayOptions&, std::ostream&, std::ostream& err) {
    err << "slingcube play: the window is not available in this build (no render module)\n";
    return 1;
}

#endif

} // namespace sc
