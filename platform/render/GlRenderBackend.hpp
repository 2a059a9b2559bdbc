// The OpenGL 3.3 core backend: lit, coloured meshes drawn instanced (one draw per mesh),
// alpha-blended sprites, line ribbons, particles and text from the font atlas, the debug
// overlay and the screen UI. It always draws into its own framebuffer, so screenshots and
// offscreen runs take the same path as the window; with a visible window the frame is
// then copied to the window's back buffer (shown by Window::Present).
//
// GL types stay in GlRenderBackend.cpp.
#pragma once

#include "platform/render/RenderBackend.hpp"

#include <memory>

namespace sc {

class Window;

class GlRenderBackend final : public IRenderBackend {
public:
    /// Uses the window's GL context, which must stay current; the target starts at the
    /// window's drawable size. `window` and `meshes` must outlive the backend, and the
    /// backend must be destroyed before the window. Throws std::runtime_error when a shader
    /// or the framebuffer cannot be built.
    explicit GlRenderBackend(Window& window, const MeshLibrary& meshes = MeshLibrary::Shared());
    ~GlRenderBackend() override;

    void Render(const RenderFrame& frame) override;
    Vec2 TargetSize() const override;
    void Resize(int width, int height) override;
    bool Screenshot(const std::string& path) override;
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override;
    void Finish() override;
    const RenderStats& Stats() const override;
    TextureId AddTexture(int width, int height, const std::uint8_t* rgba) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sc
