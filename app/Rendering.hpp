// The app's use of the renderer, kept behind this header so that the headless verbs build
// without the render module: offscreen screenshots and the screen size the cameras use.
#pragma once

#include <memory>
#include <string>

namespace sc {

/// A hidden window with a GL context and the GL backend, for `run --screenshot` and the
/// frames `run --stats` times.
class OffscreenRenderer {
public:
    /// Throws std::runtime_error when no GL context can be made or the build has no renderer.
    OffscreenRenderer(int width, int height);
    ~OffscreenRenderer();
    /// Renders the open scenes and writes them as a PNG; false, with the reason, when it
    /// could not.
    bool Shoot(const std::string& path, std::string& why);
    /// Renders the open scenes and waits until the GPU has finished them, so that a timer
    /// around the call sees the whole frame's cost.
    void Render();
    /// The GL renderer's name (the driver doing the work).
    std::string RendererName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Sets the screen size in pixels that cameras and screen UI use (no-op without the renderer).
void SetScreenSize(int width, int height);
/// Makes the running engine's debug overlay, which F1 toggles (no-op without the renderer).
void AddDebugOverlay();

} // namespace sc
