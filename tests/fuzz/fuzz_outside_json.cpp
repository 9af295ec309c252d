// JSON from outside against any text, and against large and deeply nested bodies built from
// it: the shared reader refuses exactly what breaks its size or depth bounds and otherwise
// reads what nlohmann reads; the reply readers built on it take such bodies without a fault.
//
// Input: byte 0 the shape (low 2 bits: as it is, repeated to a large body, nested in arrays,
// nested in objects), byte 1 the repeat or nesting count, then the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "HttpUtils.h"
#include "engine/Json.h"
#include "hall/ShopReplies.h"
#include "update/LayerUpdate.h"

namespace {

std::string shaped(std::uint8_t shape, std::uint8_t count, const std::string& text) {
    switch (shape & 3) {
        case 1: {
            // Up to a little past the size bound, so both sides of it are reached.
            const std::size_t unit = text.empty() ? 1 : text.size();
            const std::size_t times = (engine::kMaxJsonBytes / unit) * count / 200 + 1;
            std::string out = "[";
            out.reserve(std::min<std::size_t>(times * (unit + 1), engine::kMaxJsonBytes * 2));
            for (std::size_t i = 0; i < times && out.size() <= engine::kMaxJsonBytes + unit; ++i) {
                if (i) out += ',';
                out += text;
            }
            return out + "]";
        }
        case 2: {
            const std::size_t depth = count;  // up to 255 levels, four times the bound
            return std::string(depth, '[') + text + std::string(depth, ']');
        }
        case 3: {
            std::string out;
            for (std::size_t i = 0; i < count; ++i) out += "{\"a\":";
            return out + text + std::string(count, '}');
        }
        default: return text;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static bool ready = false;
    if (!ready) {
        ready = true;
        fuzz::logEveryLevel();
    }
    const std::string text = shaped(data[0], data[1], std::string(reinterpret_cast<const char*>(data + 2), size - 2));

    const bool within = engine::withinJsonLimits(text);
    if (text.size() > engine::kMaxJsonBytes) fuzz::check(!within);
    const auto read = engine::parseJson(text);
    if (!within) {
        fuzz::check(!read);
    } else {
        const nlohmann::json plain = nlohmann::json::parse(text, nullptr, false);
        fuzz::check(read.has_value() == !plain.is_discarded());
        if (read) fuzz::check(*read == plain);
    }
    fuzz::check(engine::readJson(text).is_discarded() == !read.has_value());

    // Readers of replies on the same body.
    utils::readHttpReply(text);
    for (const nlohmann::json& e : shop::readList(text).entries) fuzz::check(e.is_object());
    LayerUpdate::readAnswer(text);
    return 0;
}
