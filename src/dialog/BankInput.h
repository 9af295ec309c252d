#pragma once
// What the bank and its password popups check in typed text. Each check answers the
// Language key of its toast, or nothing when the text passes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace bank {

inline constexpr std::int64_t kUnit = 10'000;             // gold of one typed unit
inline constexpr std::int64_t kMaxGold = 2'000'000'000;   // most gold of one move
inline constexpr std::size_t kBankPasswordBytes = 6;

// A text of ASCII digits only (at most 18 of them) read as a whole number; nothing for
// anything else ("", "-5", "1e5", full-width digits).
std::optional<std::int64_t> wholeNumber(std::string_view text);

// A new bank password typed twice: the texts differ, then shorter, then longer than 6 bytes.
std::optional<std::string_view> newBankPasswordFault(std::string_view first, std::string_view second);

// An account name that is a phone number: exactly 11 ASCII digits.
bool isPhoneNumber(std::string_view name);

}  // namespace bank
