/*
 * Converts GBK text to UTF-8 through iconv, one 4096-byte output buffer at a time.
 */
#include "engine/TextEncoding.h"

#include <iconv.h>

#include <cerrno>

namespace engine {

std::optional<std::string> gbkToUtf8(std::string_view gbk) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

    std::string out;
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    char buffer[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, sizeof buffer - dstLeft);
        // E2BIG only means the output buffer is full: iconv has already advanced in and inLeft, so
        // the next round goes on from there.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ: not GBK; EINVAL: a character cut off at the end
            break;
        }
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace engine
