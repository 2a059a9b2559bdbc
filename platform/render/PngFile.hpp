// Writing PNG files (screenshots) so that a failed write is seen: the image is encoded in
// memory and written with every step checked, including the flush at closing, which is
// where a full disk shows.
#pragma once

#include <cstdint>
#include <string>

namespace sc {

/// Writes `width` x `height` RGBA8 pixels, first row at the bottom (as GL reads them back), to
/// `path` as a PNG. False, with the reason in `why`, when the file cannot be written whole.
bool WritePngFile(const std::string& path, const std::uint8_t* rgba, int width, int height, std::string& why);

} // namespace sc
