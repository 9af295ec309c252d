/*
 * Computes MD5 digests as lowercase hex, for data in memory or a file read in blocks. Both paths
 * feed an OpenSSL context held by a small wrapper, which frees it on every return.
 */
#include "engine/Md5.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace engine {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Writes the high four bits first, so the byte 0xAF becomes "af".
std::string toHex(const unsigned char* bytes, unsigned int length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return out;
}

class Md5 {
public:
    Md5() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        if (ctx_) EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr);
    }
    // Must be checked before add or hex, which use the context without testing it.
    bool ok() const { return ctx_ != nullptr; }
    void add(const void* data, size_t length) { EVP_DigestUpdate(ctx_.get(), data, length); }
    // Finishes the digest, so call it once, after the last add.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx_.get(), digest, &length);
        return toHex(digest, length);
    }

private:
    DigestContext ctx_;
};

}  // namespace

std::string md5Hex(std::string_view data) {
    Md5 md5;
    if (!md5.ok()) return {};
    md5.add(data.data(), data.size());
    return md5.hex();
}

std::optional<std::string> md5HexOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Md5 md5;
    if (!md5.ok()) return std::nullopt;
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last block is usually short and sets the stream's fail state, yet its bytes still
        // count, so gcount decides rather than the stream.
        if (in.gcount() > 0) md5.add(buffer, static_cast<size_t>(in.gcount()));
    }
    // Reaching the end of the file is normal; only a real read error discards the digest.
    if (in.bad()) return std::nullopt;
    return md5.hex();
}

}  // namespace engine
