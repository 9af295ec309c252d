#pragma once
// Reads the request bodies the simulated server receives, with the client's own body reader
// (little-endian, as the client writes them).

#include <optional>
#include <utility>

#include "libs/Bytes.h"
#include "libs/QXByteArray.h"

namespace test_support {

// What `read` makes of the body; nothing when the body is cut short or bytes are left over.
template <typename Read>
auto parseWhole(const Bytes& body, Read read) -> std::optional<decltype(read(std::declval<QXByteArray&>()))> {
    QXByteArray reader(body, QXByteArray::ENDIAN_LITTLE);
    try {
        auto value = read(reader);
        if (reader.getAvailable() != 0) return std::nullopt;
        return value;
    } catch (const QXReadError&) {
        return std::nullopt;
    }
}

}  // namespace test_support
