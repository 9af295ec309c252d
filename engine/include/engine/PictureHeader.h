#pragma once
// The pixel size a picture file states in its header, read before anything is decoded: a
// decoder allocates the whole picture from that size, so a small file (a downloaded avatar)
// can ask for gigabytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct PictureHeader {
    enum class Kind { Png, Jpeg };
    Kind kind = Kind::Png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The largest picture decoded: sides and pixel count (64 MB as 32-bit pixels), and file size.
inline constexpr std::uint32_t kMaxPictureSide = 8192;
inline constexpr std::uint64_t kMaxPicturePixels = 4096ull * 4096ull;
inline constexpr std::size_t kMaxPictureFileBytes = 32 * 1024 * 1024;

// The kind and size a PNG (its first chunk, IHDR) or a JPEG (its first frame header) states;
// absent for other bytes and for a header that is cut short or names no pixels.
std::optional<PictureHeader> readPictureHeader(std::string_view bytes);

// Whether a picture of that header may be decoded.
bool withinPictureLimits(const PictureHeader& header);

}  // namespace engine
