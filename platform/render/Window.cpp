// SDL2 window, GL context, event translation and the frame loop; in the browser build the
// window is the page's canvas with a WebGL 2 context, and the page drives the frames.
#include "platform/render/Window.hpp"

#include "platform/render/LeakCheck.hpp"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <emscripten.h>
#else
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#endif

#include <cstdlib>
#include <stdexcept>

namespace sc {

#ifdef __EMSCRIPTEN__
// A string literal, not a constant, so the preprocessor can join it into the context-creation
// error message in the constructor.
#define SC_GL_NAME "WebGL 2"
#else
#define SC_GL_NAME "OpenGL 3.3 core"
#endif

// State behind the public class. The size is a cached copy in drawable pixels, refreshed at
// construction and on size-change events. The event list is a buffer reused by successive polls.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool offscreen = false;
    int width = 0, height = 0;
    std::vector<WindowEvent> events;
    // Meaningful only while fingerDown is true; a lift leaves the old id here.
    SDL_FingerID primaryFinger = 0;
    bool fingerDown = false;

    void UpdateSize() { SDL_GL_GetDrawableSize(window, &width, &height); }
    // SDL reports window coordinates from the top-left; drawable pixels may be denser.
    Vec2 ToScreen(float x, float y) const {
        // A reported window size of zero is replaced by 1, so the scale factors never divide by
        // zero.
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        float sx = static_cast<float>(width) / static_cast<float>(ww > 0 ? ww : 1);
        float sy = static_cast<float>(height) / static_cast<float>(wh > 0 ? wh : 1);
        // Scales to drawable pixels, then flips y so that the top row becomes height - 1. With a
        // 540x960 window and a 1080x1920 drawable both scales are 2, so the window point (10, 20)
        // becomes (20, 1920 - 1 - 40) = (20, 1879).
        return {x * sx, static_cast<float>(height) - 1.0f - y * sy};
    }
};

Window::Window(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->offscreen = options.offscreen;
    // The driver is chosen during SDL_Init, so the hint has to come before it. A driver named in
    // the environment is left in charge.
    if (options.offscreen && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Touch drives the primary pointer directly; SDL's synthetic mouse events from touch
    // (and touch events from the mouse) would report every press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    {
        // The GL driver keeps allocations until exit and unloads its modules before the
        // leak check runs; they are not ours to free.
        LeakCheckPause pause;
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("SDL_Init failed: ") + SDL_GetError());
#ifdef __EMSCRIPTEN__
        // WebGL 2. The page's canvas itself is not multisampled: the backend resolves its own
        // multisampled target into it, and a blit into a multisampled framebuffer is refused.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
        // Context attributes take effect when the window and context are created, so they are all
        // set before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        // With high-DPI allowed the drawable can hold more pixels than the window's nominal size,
        // which is why the size is read back from GL and not taken from the options.
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
        impl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                         SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
        if (!impl_->window) {
            // The message is copied before the cleanup calls, which may change SDL's error text.
            // The destructor does not run when a constructor throws, so each failure path undoes
            // by hand what has been opened so far.
            std::string why = SDL_GetError();
            SDL_Quit();
            throw std::runtime_error("cannot open a window: " + why);
        }
        impl_->context = SDL_GL_CreateContext(impl_->window);
        if (!impl_->context) {
            std::string why = SDL_GetError();
            SDL_DestroyWindow(impl_->window);
            SDL_Quit();
            throw std::runtime_error("cannot create an " SC_GL_NAME " context: " + why);
        }
        SDL_GL_MakeCurrent(impl_->window, impl_->context);
#ifndef __EMSCRIPTEN__
        // The browser shows a frame at its own refresh (RunFrameLoop).
        SDL_GL_SetSwapInterval(options.vsync && !options.offscreen ? 1 : 0);
#endif
    }
    // Runs after the context exists and before any event is translated, since pointer positions
    // are computed from this size.
    impl_->UpdateSize();
    if (options.offscreen) {
        // The offscreen driver has no real drawable; it reports the requested size.
        if (impl_->width <= 0 || impl_->height <= 0) {
            impl_->width = options.width;
            impl_->height = options.height;
        }
    }
}

// Tears down in reverse order of creation: context, window, then SDL itself. It is defined here
// because destroying the unique_ptr needs the complete Impl type.
Window::~Window() {
    SDL_GL_DeleteContext(impl_->context);
    SDL_DestroyWindow(impl_->window);
    SDL_Quit();
}

const std::vector<WindowEvent>& Window::PollEvents() {
    auto& out = impl_->events;
    // Empties the list handed out by the previous call, so a caller that keeps events longer must
    // copy them.
    out.clear();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Called for each event before any filtering, so the hook also sees those dropped below,
        // such as key repeats, extra fingers and text input.
        if (nativeEvents) nativeEvents(&e);
        WindowEvent ev;
        switch (e.type) {
        case SDL_QUIT:
            ev.type = WindowEventType::Quit;
            out.push_back(ev);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Fingers are handled by their own cases below; accepting their mouse echo as well
            // would double the press.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // Middle and extra buttons have no equivalent in WindowEvent and are dropped.
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
            ev.type =
                e.type == SDL_MOUSEBUTTONDOWN ? WindowEventType::PointerDown : WindowEventType::PointerUp;
            ev.button = e.button.button == SDL_BUTTON_LEFT ? 0 : 1;
            ev.position = impl_->ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            out.push_back(ev);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            ev.type = WindowEventType::PointerMove;
            ev.position = impl_->ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            out.push_back(ev);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The first finger down is the primary pointer until it lifts; others are ignored.
            if (e.type == SDL_FINGERDOWN) {
                // This break leaves the switch, so a second finger produces no event and the
                // primary one stays tracked.
                if (impl_->fingerDown) break;
                impl_->fingerDown = true;
                impl_->primaryFinger = e.tfinger.fingerId;
            } else if (!impl_->fingerDown || e.tfinger.fingerId != impl_->primaryFinger) {
                // Drops moves and lifts of other fingers. A finger still down after the primary
                // lifts stays ignored too, until it is lifted and pressed again.
                break;
            }
            ev.type = e.type == SDL_FINGERDOWN ? WindowEventType::PointerDown
                      : e.type == SDL_FINGERUP ? WindowEventType::PointerUp
                                               : WindowEventType::PointerMove;
            // Frees the slot so that the next finger to go down becomes primary. The lift itself
            // is still reported below.
            if (e.type == SDL_FINGERUP) impl_->fingerDown = false;
            ev.button = 0;
            // Finger coordinates are normalised to the window, from the top-left.
            ev.position = {e.tfinger.x * static_cast<float>(impl_->width),
                           static_cast<float>(impl_->height) - 1.0f -
                               e.tfinger.y * static_cast<float>(impl_->height)};
            out.push_back(ev);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) break; // held keys report one press
#ifdef __EMSCRIPTEN__
            if (e.key.keysym.sym == SDLK_ESCAPE) break; // a page is left, not quit
#endif
            ev.type = e.type == SDL_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
            ev.key = static_cast<int>(e.key.keysym.sym);
            out.push_back(ev);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The cached size is updated before the event is queued, so pointer events later
                // in the same poll are already converted with the new size.
                impl_->UpdateSize();
                ev.type = WindowEventType::Resize;
                ev.width = impl_->width;
                ev.height = impl_->height;
                out.push_back(ev);
            }
            break;
        default:
            break;
        }
    }
    return out;
}

void Window::Present() {
    if (!impl_->offscreen) SDL_GL_SwapWindow(impl_->window);
}

int Window::Width() const {
    return impl_->width;
}
int Window::Height() const {
    return impl_->height;
}
bool Window::Offscreen() const {
    return impl_->offscreen;
}

std::string Window::RendererName() const {
    // Needs a current GL context, which the constructor sets up. A null string from the driver is
    // shown as "?".
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(r ? r : "?") + " (" + (v ? v : "?") + ")";
}

std::string Window::VideoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

std::string VisibleWindowProblem() {
#ifdef __EMSCRIPTEN__
    return ""; // the page's canvas
#endif
    // A variable that exists but is empty counts as not set.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return "";
    return "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

bool IsHiddenVideoDriver(const std::string& videoDriver) {
    return videoDriver == "offscreen" || videoDriver == "dummy";
}

// Pointer positions pass through unchanged, as they are already in drawable pixels with y up. When
// the result is false, `out` is left as it was.
bool ToInputEvent(const WindowEvent& e, InputEvent& out) {
    switch (e.type) {
    case WindowEventType::PointerDown:
        out = {InputEvent::Type::PointerPress, e.position, e.button, 0};
        return true;
    case WindowEventType::PointerMove:
        out = {InputEvent::Type::PointerMove, e.position, e.button, 0};
        return true;
    case WindowEventType::PointerUp:
        out = {InputEvent::Type::PointerRelease, e.position, e.button, 0};
        return true;
    case WindowEventType::KeyDown:
        out = {InputEvent::Type::KeyPress, {}, 0, e.key};
        return true;
    case WindowEventType::KeyUp:
        out = {InputEvent::Type::KeyRelease, {}, 0, e.key};
        return true;
    default:
        return false;
    }
}

// The event goes through SDL's queue and surfaces at the next PollEvents, taking the same path as
// real input. The zeroed `which` field differs from SDL_TOUCH_MOUSEID, so the touch filter lets it
// through.
void Window::InjectPointerButton(int sdlButton, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(impl_->window);
    e.button.button = static_cast<Uint8>(sdlButton);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void Window::InjectMouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(impl_->window);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void Window::InjectKey(int keyCode, bool down, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(impl_->window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A nonzero repeat makes PollEvents skip the event, as it does for a held key.
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = keyCode;
    // The scancode is looked up from the key code in SDL's current keyboard layout, so both fields
    // agree.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(keyCode);
    SDL_PushEvent(&e);
}

void Window::InjectText(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(impl_->window);
    // Copies at most the buffer size less one byte; the zeroed event supplies the terminating
    // null. PollEvents has no case for text input, so this reaches only the nativeEvents hook.
    text.copy(e.text.text, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

void* Window::NativeWindow() const {
    return impl_->window;
}

void* Window::NativeContext() const {
    return impl_->context;
}

void Window::InjectQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

#ifdef __EMSCRIPTEN__
namespace {

// Lives on the heap because RunFrameLoop returns before the first frame is drawn; RunBrowserFrame
// deletes it after the last one.
struct FrameLoop {
    std::function<bool()> frame;
    std::function<void()> done;
};

void RunBrowserFrame(void* arg) {
    auto* loop = static_cast<FrameLoop*>(arg);
    if (loop->frame()) return;
    // The loop is cancelled before `done` runs, so the page does not call back with the pointer
    // deleted below.
    emscripten_cancel_main_loop();
    loop->done();
    delete loop;
}

} // namespace
#endif

void RunFrameLoop(std::function<bool()> frame, std::function<void()> done) {
#ifdef __EMSCRIPTEN__
    // The page's animation frames drive it (at the display's rate): this returns at once, and
    // the page goes on drawing.
    emscripten_set_main_loop_arg(&RunBrowserFrame, new FrameLoop{std::move(frame), std::move(done)}, 0, 0);
#else
    // All the work happens in the condition: `frame` runs at least once, and its first false ends
    // the loop.
    while (frame()) {
    }
    done();
#endif
}

} // namespace sc
