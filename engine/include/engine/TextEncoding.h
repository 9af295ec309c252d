#pragma once
// Character set conversion of texts that arrive in a legacy Chinese encoding.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// GBK (and its subset GB2312) to UTF-8. Absent when the bytes are not valid GBK.
std::optional<std::string> gbkToUtf8(std::string_view gbk);

}  // namespace engine
