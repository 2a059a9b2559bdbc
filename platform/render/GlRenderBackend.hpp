// The OpenGL 3.3 core backend: lit, coloured meshes drawn instanced (one draw per mesh)
// with soft shadows from the frame's light, silhouettes, a sky gradient, alpha-blended
// sprites, line ribbons, particles and distance-field text, the debug overlay and the
// screen UI. It always draws into its own framebuffers, anti-aliased, so screenshots and
// offscreen runs take the same path as the window; with a visible window the frame is then
// copied to the window's back buffer (shown by Window::Present).
//
// GL types stay in GlRenderBackend.cpp.
#pragma once

#include "platform/render/RenderBackend.hpp"

#include <functional>
#include <memory>
#include <string>

namespace sc {

class Window;

/// How edges are smoothed.
enum class AntiAliasing {
    Multisample, ///< The driver's multisampling; supersampling when it offers none.
    Supersample, ///< Drawn at twice the size each way and filtered down.
    Off,
};

struct GlRenderOptions {
    AntiAliasing antiAliasing = AntiAliasing::Multisample;
    int samples = 4; ///< Multisampling: samples per pixel wanted (the driver's maximum caps it).
    /// Pretends the driver offers at most this many samples (-1: what it offers); 0 or 1 shows
    /// the fallback on a driver that has multisampling.
    int sampleLimit = -1;
    bool shadows = true;      ///< Frames that ask for shadows get them.
    int shadowMapSize = 1024; ///< Texels per side of the shadow map.
    int shadowTaps = 4;       ///< Filtered lookups per pixel: 4 soften the edge, 1 is cheapest.
};

class GlRenderBackend final : public IRenderBackend {
public:
    /// Uses the window's GL context, which must stay current; the target starts at the
    /// window's drawable size. `window` (and `meshes` when given) must outlive the backend,
    /// and the backend must be destroyed before the window. Without `meshes` a frame is drawn
    /// from its own library (RenderFrame::library, the runner's), with its own font. Throws
    /// std::runtime_error when a shader or the framebuffer cannot be built.
    explicit GlRenderBackend(Window& window, const MeshLibrary* meshes = nullptr,
                             const GlRenderOptions& options = {});
    GlRenderBackend(Window& window, const GlRenderOptions& options)
        : GlRenderBackend(window, nullptr, options) {}
    ~GlRenderBackend() override;

    void Render(const RenderFrame& frame) override;
    Vec2 TargetSize() const override;
    void Resize(int width, int height) override;
    bool Screenshot(const std::string& path) override;
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override;
    void Finish() override;
    const RenderStats& Stats() const override;
    TextureId AddTexture(int width, int height, const std::uint8_t* rgba) override;

    /// The smoothing in use (multisampling falls back to supersampling without driver support).
    AntiAliasing antiAliasing() const;
    /// Samples per pixel of the multisampled target (1 without multisampling).
    int samples() const;
    /// What the backend draws with, for the log: "4x multisampling, soft shadows 2048".
    std::string Describe() const;

    /// When set, called in every Render once the frame is finished and resolved, with its
    /// target bound and its viewport set, so that a tool (the inspector) draws over the game:
    /// into screenshots as into the window.
    std::function<void()> drawOver;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sc
