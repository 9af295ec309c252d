/*
 * Packs bytes into a zlib stream in one call and unpacks one block by block; failure is an empty
 * string when packing, nullopt when unpacking.
 */
#include "engine/Zlib.h"

#include <zlib.h>

#include <cstdint>

namespace engine {

std::string zlibCompress(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                       Z_DEFAULT_COMPRESSION);
    // Even empty input packs to a header and checksum, so an empty result can only mean failure.
    if (rc != Z_OK) return {};
    out.resize(size);
    return out;
}

std::optional<std::string> zlibInflate(std::string_view stream) {
    if (stream.size() > UINT32_MAX) return std::nullopt;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    zs.avail_in = static_cast<uInt>(stream.size());

    std::string out;
    char buffer[32 * 1024];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Appended before rc is tested, so the last, partly filled block is kept: 40000 bytes come
        // as 32768, then 7232.
        out.append(buffer, sizeof buffer - zs.avail_out);
    }
    // Z_BUF_ERROR here means the input ran out before the end of the stream.
    const bool complete = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    // Bytes left over after the stream's end also reject the input.
    if (!complete) return std::nullopt;
    return out;
}

}  // namespace engine
