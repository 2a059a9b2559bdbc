// PNG files (see PngFile.hpp).
#include "platform/render/PngFile.hpp"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sc {

namespace {
// Appends instead of assigning, so the image is whole however many pieces the encoder delivers;
// `context` is the vector passed as `&png`.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    auto* bytes = static_cast<unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
} // namespace

bool WritePngFile(const std::string& path, const std::uint8_t* rgba, int width, int height,
                  std::string& why) {
    std::vector<unsigned char> png;
    stbi_flip_vertically_on_write(1); // GL's rows run bottom to top; PNG's top to bottom
    int encoded = stbi_write_png_to_func(Append, &png, width, height, 4, rgba, width * 4);
    // The flip setting is global to stb, so it is put back for other image writes.
    stbi_flip_vertically_on_write(0);
    if (!encoded || png.empty()) {
        why = "the image could not be encoded";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    // Flushing here brings out errors on buffered bytes while a reason can still be reported.
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size() && std::fflush(f) == 0;
    if (!ok) why = std::strerror(errno);
    // fclose stands first so that the file is closed even after a failed write; testing `ok` keeps
    // the earlier reason.
    if (std::fclose(f) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    return ok;
}

} // namespace sc
