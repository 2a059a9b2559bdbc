// The application window: an SDL2 window with an OpenGL 3.3 core context, or a hidden
// offscreen one for screenshots without a display. It pumps SDL's events and hands them
// over as plain input events in screen pixels (origin bottom-left, y up).
//
// SDL types never leave Window.cpp. One Window per process at a time (it owns SDL's video
// subsystem).
#pragma once

#include "platform/core/Input.hpp"
#include "platform/core/Math.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sc {

enum class WindowEventType { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Resize, Quit };

/// Key codes of the keys the game binds; letters and digits are their lower-case ASCII code.
namespace keys {
constexpr int kSpace = 32;
constexpr int kEscape = 27;
constexpr int kR = 114;
constexpr int kF1 = (1 << 30) | 58; ///< Toggles the debug overlay.
constexpr int kF2 = (1 << 30) | 59; ///< Opens and closes the inspector.
constexpr int kReturn = 13;
constexpr int kBackspace = 8;
} // namespace keys

struct WindowEvent {
    WindowEventType type = WindowEventType::Quit;
    int button = 0; ///< Pointer events: 0 primary (left button, touch), 1 secondary (right button).
    Vec2 position;  ///< Pointer events: drawable pixels, origin bottom-left.
    int key = 0;    ///< Key events: key code (see keys).
    int width = 0;  ///< Resize: new drawable size in pixels.
    int height = 0;
};

struct WindowOptions {
    std::string title = "slingcube";
    int width = 540;  ///< Pixels.
    int height = 960; ///< Pixels.
    bool resizable = true;
    /// Hidden window through SDL's offscreen video driver (EGL, no display needed) unless
    /// SDL_VIDEODRIVER names another driver.
    bool offscreen = false;
    bool vsync = true;

    /// A hidden window of `width` x `height` pixels that nobody resizes and that draws without
    /// waiting for a display's refresh: what screenshots, timed frames and tests render into.
    static WindowOptions Offscreen(int width, int height) {
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.offscreen = true;
        o.vsync = false;
        o.resizable = false;
        return o;
    }
};

/// Calls `frame` once per shown frame until it returns false, then `done` once. On the desktop
/// the loop runs here and this returns after `done`. In a browser the page's animation frames
/// call `frame` and this returns at once: what the two use must be owned by them, not by the
/// caller's stack.
void RunFrameLoop(std::function<bool()> frame, std::function<void()> done);

/// The engine's input event for a pointer or key event; false for resize and quit, which
/// the app handles itself.
bool ToInputEvent(const WindowEvent& e, InputEvent& out);

/// Why a visible window cannot be had here, or "" when it can be tried: without a display
/// (neither DISPLAY nor WAYLAND_DISPLAY set) and no video driver named in SDL_VIDEODRIVER,
/// SDL would fall back to a window nobody sees.
std::string VisibleWindowProblem();
/// Whether a window on `videoDriver` is one nobody sees (offscreen or dummy drivers).
bool IsHiddenVideoDriver(const std::string& videoDriver);

class Window {
public:
    /// Opens the window and makes its GL context current. Throws std::runtime_error with
    /// SDL's reason when that fails.
    explicit Window(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Pumps SDL's queue; the returned list (owned by the window, valid until the next call)
    /// holds this call's events in arrival order.
    const std::vector<WindowEvent>& PollEvents();
    /// Shows the back buffer (no-op offscreen).
    void Present();
    /// Drawable size in pixels.
    int Width() const;
    int Height() const;
    bool Offscreen() const;
    /// Name of the GL renderer, for the log.
    std::string RendererName() const;
    /// SDL's video driver in use ("x11", "wayland", "offscreen", ...).
    std::string VideoDriver() const;

    /// When set, sees every native event PollEvents takes from the queue (an SDL_Event), before
    /// it is translated; for the inspector, which lives in the platform layer too.
    std::function<void(const void* nativeEvent)> nativeEvents;
    /// The native window and GL context (SDL_Window*, SDL_GLContext), for the inspector.
    void* NativeWindow() const;
    void* NativeContext() const;

    /// Pushes a synthetic window event into SDL's queue, in window coordinates (origin
    /// top-left, as SDL reports them). For tests of the event translation.
    void InjectPointerButton(int sdlButton, bool down, int x, int y);
    void InjectMouseMotion(int x, int y);
    void InjectKey(int keyCode, bool down, bool repeat = false);
    /// Typed text (UTF-8, at most 31 bytes), as a keyboard with a text input would send it.
    void InjectText(const std::string& text);
    void InjectQuit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sc
