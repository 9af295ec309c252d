/*
 * Checks typed text by its bytes, with no trimming, so a space or a sign makes a number fail.
 */
#include "dialog/BankInput.h"

#include <algorithm>

namespace bank {

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // 18 digits reach at most 999999999999999999, below the int64 limit of about 9.22e18, so the
    // loop below cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

std::optional<std::string_view> newBankPasswordFault(std::string_view first, std::string_view second) {
    if (first != second) return "WRONG_SCECOND_PWD";
    // The texts are equal by now, so measuring the first covers both.
    if (first.size() < kBankPasswordBytes) return "WRONG_PWD_NUMBER_LEN";
    if (first.size() > kBankPasswordBytes) return "WRONG_PWD_NUMBER_LEN_MAX";
    return std::nullopt;
}

bool isPhoneNumber(std::string_view name) { return name.size() == 11 && wholeNumber(name).has_value(); }

}  // namespace bank
