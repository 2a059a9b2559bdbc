// The seam between the engine and a graphics API: a backend draws RenderFrames into its
// target and can save the last one as an image. The GL backend draws with OpenGL 3.3; the
// null backend does all the frame preparation but draws nothing (tests, headless runs).
#pragma once

#include "platform/render/DrawList.hpp"
#include "platform/render/RenderFrame.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sc {

class IRenderBackend {
public:
    virtual ~IRenderBackend() = default;

    /// Draws `frame` into the target (the window's back buffer is presented by the Window).
    virtual void Render(const RenderFrame& frame) = 0;
    /// Size of the render target in pixels.
    virtual Vec2 TargetSize() const = 0;
    /// Changes the target size in pixels (both at least 1); on a window resize.
    virtual void Resize(int width, int height) = 0;
    /// Writes the last rendered frame to a PNG file. False (with nothing written) when the
    /// backend has no pixels or the file cannot be written.
    virtual bool Screenshot(const std::string& path) = 0;
    /// Copies the last rendered frame as RGBA bytes, first row at the bottom. False when
    /// the backend has no pixels.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) = 0;
    /// Blocks until the GPU has finished all submitted work (for timing).
    virtual void Finish() {}
    /// Counts of the last rendered frame.
    virtual const RenderStats& Stats() const = 0;
    /// Registers a texture (RGBA8, first row at the top); returns its id (from
    /// textures::kFirstLoaded on).
    virtual TextureId AddTexture(int width, int height, const std::uint8_t* rgba) = 0;
    /// Loads a PNG or JPEG file as a texture; textures::kWhite when it cannot be read.
    TextureId LoadTexture(const std::string& path);
};

/// What a backend draws a frame with: the library it was given, else the frame's own (the
/// runner's), else one of the built-in meshes alone; the frame's font, else one of its own baked
/// the first time a frame without one holds text.
class FrameAssets {
public:
    const MeshLibrary& Library(const RenderFrame& frame, const MeshLibrary* given) const {
        return given ? *given : frame.library ? *frame.library : builtIns_;
    }
    const FontAtlas* Font(const RenderFrame& frame) {
        if (frame.font) return frame.font;
        if (!frame.HasText()) return nullptr;
        if (!font_) font_ = std::make_unique<FontAtlas>();
        return font_.get();
    }

private:
    MeshLibrary builtIns_;
    std::unique_ptr<FontAtlas> font_;
};

/// Builds every frame's draw lists and counts them, and draws nothing.
class NullRenderBackend final : public IRenderBackend {
public:
    /// `meshes`, when given, must outlive the backend and is drawn from whatever library a
    /// frame names; without it a frame's own library is (RenderFrame::library).
    explicit NullRenderBackend(Vec2 targetSize = {1080, 1920}, const MeshLibrary* meshes = nullptr);

    void Render(const RenderFrame& frame) override;
    Vec2 TargetSize() const override { return size_; }
    void Resize(int width, int height) override;
    bool Screenshot(const std::string& path) override;
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override;
    const RenderStats& Stats() const override { return builder_.stats; }
    TextureId AddTexture(int width, int height, const std::uint8_t* rgba) override;

    /// The lists built for the last frame.
    const DrawListBuilder& LastDrawList() const { return builder_; }
    /// Frames rendered so far.
    std::uint64_t FrameCount() const { return frames_; }

private:
    Vec2 size_;
    const MeshLibrary* meshes_;
    FrameAssets assets_;
    DrawListBuilder builder_;
    std::uint64_t frames_ = 0;
    TextureId nextTexture_ = textures::kFirstLoaded;
};

} // namespace sc
