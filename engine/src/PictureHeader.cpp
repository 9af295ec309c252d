/*
 * Reads the format, width and height of a picture from its leading bytes, without decoding pixels.
 * The signature picks the PNG or the JPEG parser, and a header with a zero side counts as no
 * header. The size limits are a separate check on the parsed result, so a header that was read may
 * still be too large.
 */
#include "engine/PictureHeader.h"

namespace engine {

namespace {

// The caller makes sure that at + count stays within the bytes. The cast to unsigned char stops a
// byte of 0x80 or more from filling the higher bits with ones: 01 80 gives 384.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::optional<PictureHeader> pngHeader(std::string_view bytes) {
    // Signature, then the IHDR chunk: length, type, width, height.
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    PictureHeader header{PictureHeader::Kind::Png, bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4)};
    return header;
}

bool isFrameMarker(unsigned char marker) {
    // SOF0..SOF15, less DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureHeader> jpegHeader(std::string_view bytes) {
    // Start behind the two bytes FF D8 that the caller has matched.
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) ++at;  // fill bytes
        if (at >= bytes.size()) return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes[at++]);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
        if (at + 2 > bytes.size()) return std::nullopt;
        const std::uint32_t length = bigEndian(bytes, at, 2);
        if (length < 2) return std::nullopt;
        if (isFrameMarker(marker)) {
            // Length, precision, height, width.
            if (length < 7 || at + 7 > bytes.size()) return std::nullopt;
            return PictureHeader{PictureHeader::Kind::Jpeg, bigEndian(bytes, at + 5, 2), bigEndian(bytes, at + 3, 2)};
        }
        // The length counts its own two bytes, so this lands on the next marker.
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureHeader> readPictureHeader(std::string_view bytes) {
    std::optional<PictureHeader> header;
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) header = pngHeader(bytes);
    else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
             static_cast<unsigned char>(bytes[1]) == 0xD8)
        header = jpegHeader(bytes);
    if (!header || header->width == 0 || header->height == 0) return std::nullopt;
    return header;
}

bool withinPictureLimits(const PictureHeader& header) {
    // The product is taken in 64 bits, since 65536 by 65536 would wrap to 0 in 32.
    return header.width <= kMaxPictureSide && header.height <= kMaxPictureSide &&
           static_cast<std::uint64_t>(header.width) * header.height <= kMaxPicturePixels;
}

}  // namespace engine
