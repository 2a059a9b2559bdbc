// The null backend: the same frame preparation as a drawing backend, without a GPU.
#include "platform/render/RenderBackend.hpp"

#include <stb/stb_image.h>

#include <algorithm>

namespace sc {

TextureId IRenderBackend::LoadTexture(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes the decoder expand every image to RGBA, so a three-channel JPEG still fits
    // the layout AddTexture expects; n only receives the file's own channel count.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) return textures::kWhite;
    TextureId id = AddTexture(w, h, data);
    // The pixels are gone after this, so an AddTexture implementation must copy or upload them
    // before it returns.
    stbi_image_free(data);
    return id;
}

NullRenderBackend::NullRenderBackend(Vec2 targetSize, const MeshLibrary* meshes)
    : size_(targetSize), meshes_(meshes) {}

void NullRenderBackend::Render(const RenderFrame& frame) {
    builder_.Build(frame, assets_.Library(frame, meshes_), assets_.Font(frame), size_);
    ++frames_;
}

void NullRenderBackend::Resize(int width, int height) {
    // A size of 0 x 720 becomes 1 x 720.
    size_ = {static_cast<float>(std::max(1, width)), static_cast<float>(std::max(1, height))};
}

bool NullRenderBackend::Screenshot(const std::string&) {
    return false;
}

bool NullRenderBackend::ReadPixels(std::vector<std::uint8_t>&, int&, int&) {
    return false;
}

TextureId NullRenderBackend::AddTexture(int, int, const std::uint8_t*) {
    // Ids count up from textures::kFirstLoaded, so adding the same image twice yields two ids.
    return nextTexture_++;
}

} // namespace sc
