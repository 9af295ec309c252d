/*
 * Holds the table's current five chip values and decides whether a bet may be placed. The values
 * are shared by the whole program: setChipsData replaces them, and chipsData and chipValue read
 * them. checkBet returns the first rule broken, which refusalText turns into a message.
 */
#include "hundredTable/HundredBets.h"

#include <engine/Json.h>

namespace HundredBets {
namespace {
std::array<std::int64_t, 5> chips = kDefaultChips;
}

const std::array<std::int64_t, 5>& chipsData() { return chips; }

bool setChipsData(const nlohmann::json& values) {
    if (!values.is_array() || values.size() != chips.size()) return false;
    // Values are gathered in a copy first, so a bad fourth value cannot leave three new chips
    // among the old ones.
    std::array<std::int64_t, 5> read{};
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto v = engine::wholeNumber(values[i]);
        if (!v || *v <= 0) return false;
        read[i] = *v;
    }
    chips = read;
    return true;
}

void resetChipsData() { chips = kDefaultChips; }

std::optional<std::int64_t> chipValue(std::int64_t index) {
    if (index < 1 || index > static_cast<std::int64_t>(chips.size())) return std::nullopt;
    return chips[static_cast<std::size_t>(index - 1)];
}

Refusal checkBet(int gameStatus, std::int64_t gold, std::int64_t chip) {
    if (gameStatus != kBetState) return Refusal::NotBetting;
    if (gold < kMinGold) return Refusal::TooPoor;
    // A chip of exactly a fifth is refused too; compared without dividing.
    if (chip * 5 >= gold) return Refusal::OneFifth;
    return Refusal::None;
}

const char* refusalText(Refusal refusal) {
    switch (refusal) {
        case Refusal::NotBetting: return kNotBettingText;
        case Refusal::TooPoor: return kTooPoorText;
        case Refusal::OneFifth: return kOneFifthText;
        case Refusal::None: break;
    }
    return "";
}

}  // namespace HundredBets
