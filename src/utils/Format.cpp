/*
 * Builds card pictures, chip piles and display texts from plain numbers and bytes. The card
 * functions turn rank and suit into a frame name and look it up in the shared sprite frame cache,
 * some of them loading the atlas after a miss. Amounts are formatted in integer arithmetic: cutTo
 * scales and truncates, decimalText writes the digits, and the caller adds the unit. The text
 * functions work byte by byte on UTF-8. Of its own, the code keeps only the random generator of
 * guid between calls.
 */
#include "utils/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/Json.h"
#include "engine/Log.h"
#include "game.h"

namespace utils {

// ---- cards

int getCardValue(int cardByte) { return cardByte & LOGIC_MASK_VALUE; }

// Dividing by 16 moves the high four bits down, and the 1 makes suits start at 1 as the frame
// names expect: 0x2D gives 2 + 1 = 3, so with rank 13 the frame is card_3_13.png.
int getCardColor(int cardByte) { return (cardByte & LOGIC_MASK_COLOR) / 16 + 1; }

std::string cardFrameName(int rank, int suit) {
    return "card_" + std::to_string(suit) + "_" + std::to_string(rank) + ".png";
}

namespace {

// The cache is asked first, so the atlas is loaded only after a miss. The second look-up can still
// come back empty, and callers have to handle nullptr.
engine::SpriteFramePtr findFrame(const std::string& name, bool loadAtlas) {
    auto& cache = engine::SpriteFrameCache::instance();
    if (auto frame = cache.getSpriteFrame(name)) return frame;
    if (!loadAtlas) return nullptr;
    cache.addSpriteFramesWithFile(std::string(kCardAtlas), std::string(kCardAtlasImage));
    return cache.getSpriteFrame(name);
}

}  // namespace

engine::SpriteFramePtr getCardSpriteFrame(int cardByte) {
    return findFrame(cardFrameName(getCardValue(cardByte), getCardColor(cardByte)), false);
}

std::shared_ptr<engine::Sprite> getCardSprite(int cardByte) {
    if (cardByte <= 0) return nullptr;
    const std::string name = cardFrameName(getCardValue(cardByte), getCardColor(cardByte));
    return findFrame(name, true) ? engine::Sprite::create("#" + name) : nullptr;
}

std::shared_ptr<engine::Sprite> getCardValueSprite(int rank, int suit) {
    const std::string name = cardFrameName(rank, suit);
    if (!findFrame(name, true)) {
        // A missing card picture must not take the table down: say so and show the placeholder.
        ENGINE_LOG(Error) << "getCardSprite  " << name << " is unavailable.";
    }
    return engine::Sprite::create("#" + name);
}

std::optional<nlohmann::json> sortCardType(const nlohmann::json& hand) {
    if (!hand.is_array() || hand.size() < 3) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!hand[i].is_number()) return std::nullopt;
    }
    // The ace counts as 14 so that it sorts above the king. A number that does not convert to an
    // int counts as rank 0 and goes to the front.
    auto rankOf = [](const nlohmann::json& card) {
        const int rank = getCardValue(engine::wholeNumberAs<int>(card).value_or(0));
        return rank == 1 ? 14 : rank;
    };
    nlohmann::json sorted = hand;
    // Only the first three elements are sorted; the hand type behind them stays in place. [0x01,
    // 0x1D, 0x25, 2] has ranks 14, 13 and 5 and becomes [0x25, 0x1D, 0x01, 2].
    std::sort(sorted.begin(), sorted.begin() + 3,
              [&](const nlohmann::json& a, const nlohmann::json& b) { return rankOf(a) < rankOf(b); });
    return sorted;
}

// ---- chips

std::map<std::int64_t, std::int64_t> addChipVm(std::int64_t amount, std::span<const std::int64_t> chips) {
    std::map<std::int64_t, std::int64_t> pile;
    std::int64_t rest = amount;
    // Walks the chips from the back, so the span must be in ascending order for the largest to be
    // taken first. With chips 10, 100 and 500, an amount of 1257 gives 2 x 500, 2 x 100 and 5 x
    // 10; the remaining 7 ends the loop.
    for (auto it = chips.rbegin(); it != chips.rend() && rest >= 10; ++it) {
        const std::int64_t chip = *it;
        if (chip <= 0 || chip > rest) continue;
        const std::int64_t count = rest / chip;
        pile[chip] += count;
        rest -= count * chip;
    }
    return pile;
}

// ---- amounts

namespace {

constexpr std::int64_t kWan = 10000;
constexpr std::int64_t kYi = 100000000;

std::int64_t scaleOf(int decimals) { return decimals == 1 ? 10 : decimals == 2 ? 100 : 1; }

// amount / unit with `scale` (a power of ten) parts per unit, cut toward zero. Done in
// integers so large amounts stay exact; for positive amounts this is the floor.
std::int64_t cutTo(std::int64_t amount, std::int64_t unit, std::int64_t scale) {
    // Whole units and remainder are scaled separately so that amount * scale cannot overflow for a
    // large amount. 123456 with unit 10000 and scale 100 gives 12 * 100 + 345600 / 10000 = 1234,
    // which decimalText writes as 12.34.
    return (amount / unit) * scale + (amount % unit) * scale / unit;
}

// scaled / scale as decimal text: trailing zeros dropped (shortest form), or exactly as many
// decimals as the scale has with `fixed`.
std::string decimalText(std::int64_t scaled, std::int64_t scale, bool fixed) {
    std::string out = scaled < 0 ? "-" : "";
    // Negating in unsigned arithmetic also covers the smallest 64-bit value, whose positive
    // counterpart does not fit the signed type.
    const std::uint64_t magnitude = scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled)
                                               : static_cast<std::uint64_t>(scaled);
    const auto uscale = static_cast<std::uint64_t>(scale);
    out += std::to_string(magnitude / uscale);
    if (scale == 1) return out;
    std::string frac = std::to_string(magnitude % uscale);
    const std::size_t digits = std::to_string(uscale).size() - 1;
    // Restores the zeros in front that to_string drops: 1205 at scale 100 has the fraction 5,
    // padded to 05, so the text is 12.05 and not 12.5.
    frac.insert(0, digits - frac.size(), '0');
    if (!fixed) {
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
    }
    if (!frac.empty()) out += "." + frac;
    return out;
}

std::string inUnit(std::int64_t amount, std::int64_t unit, int decimals, const char* suffix) {
    const std::int64_t scale = scaleOf(decimals);
    return decimalText(cutTo(amount, unit, scale), scale, false) + suffix;
}

}  // namespace

std::string thousands(std::int64_t amount) {
    const std::string digits = decimalText(amount, 1, false);
    const std::size_t start = amount < 0 ? 1 : 0;
    std::string out = digits.substr(0, start);
    const std::size_t n = digits.size() - start;
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: 1234567 has
        // seven digits and gets commas before the second and the fifth.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[start + i];
    }
    return out;
}

// Amounts from 10000 to 99999 stay plain digits, and so does every negative amount, since it
// reaches neither threshold.
std::string transNumber(std::int64_t amount, int decimals) {
    if (amount >= kYi) return inUnit(amount, kYi, decimals, "亿");
    if (amount >= 100000) return inUnit(amount, kWan, decimals, "万");
    return std::to_string(amount);
}

std::string transNumber2(std::int64_t amount, int decimals) {
    if (amount >= kYi) return inUnit(amount, kYi, decimals, "亿");
    // The decimals argument only matters from 亿 upward; here the fraction is always dropped, so
    // 25999 reads 2万.
    if (amount >= kWan) return std::to_string(amount / kWan) + "万";
    return std::to_string(amount);
}

std::string transNumber3(std::int64_t amount, int decimals) {
    if (amount > -100000 && amount < 100000) return thousands(amount);
    if (amount >= kYi || amount <= -kYi) return inUnit(amount, kYi, decimals, "亿");
    return inUnit(amount, kWan, decimals, "万");
}

// The bands are tested from the top down and keep the text short: 123456 is 12.34万, 12345678 is
// 1234万, 1234567890 is 12.34亿. The two-decimal bands keep their zeros, so 120000 is 12.00万.
std::string transNumber4(std::int64_t amount) {
    if (amount < 100000) return std::to_string(amount);
    if (amount >= 100000000000) return std::to_string(amount / kYi) + "亿";
    if (amount >= 1000000000) return decimalText(cutTo(amount, kYi, 100), 100, true) + "亿";
    if (amount >= 10000000) return std::to_string(amount / kWan) + "万";
    return decimalText(cutTo(amount, kWan, 100), 100, true) + "万";
}

std::string numConversion(std::int64_t amount) {
    if (amount < 100000) return std::to_string(amount);
    // Passing 10000 as the scale gives up to four decimals, enough to write the amount exactly:
    // 123456 becomes 12.3456 and 120000 becomes 12.
    return decimalText(amount, kWan, false) + "万金币";
}

// ---- times

namespace {
std::string twoDigits(std::int64_t n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}
}  // namespace

std::string timeTranslate(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
}

std::string timeNows(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return std::string(buf).substr(0, 5);
}

std::string timeConversion(std::int64_t seconds) {
    // Adding 59 before the division rounds a started minute up. 61 seconds read 2分钟, and 3661
    // seconds read 1小时2分钟.
    auto minutesUp = [](std::int64_t s) { return std::to_string((s + 59) / 60); };
    if (seconds <= 0) return "0秒钟";
    if (seconds < 60) return std::to_string(seconds) + "秒钟";
    if (seconds < 3600) return minutesUp(seconds) + "分钟";
    return std::to_string(seconds / 3600) + "小时" + minutesUp(seconds % 3600) + "分钟";
}

std::string timeConversion2(std::int64_t seconds) {
    if (seconds <= 0) return "0秒";
    if (seconds < 60) return std::to_string(seconds) + "秒";
    if (seconds < 3600) return std::to_string(seconds / 60) + "分" + std::to_string(seconds % 60) + "秒";
    // From one hour on the leftover seconds are dropped, not rounded: 3725 gives 1时2分.
    return std::to_string(seconds / 3600) + "时" + std::to_string(seconds % 3600 / 60) + "分";
}

// ---- texts

namespace {
// In valid UTF-8 these are the continuation bytes, so what falls outside the range is the first
// byte of a character. That is why stringCount can count characters, and why length gives a
// three-byte character 1 + 0.5 + 0.5 = 2.
bool isHalfByte(unsigned char c) { return c >= 0x80 && c <= 0xC1; }
}  // namespace

double length(std::string_view text) {
    double width = 0;
    for (unsigned char c : text) width += isHalfByte(c) ? 0.5 : 1.0;
    return width;
}

int stringCount(std::string_view text) {
    int n = 0;
    for (unsigned char c : text) n += isHalfByte(c) ? 0 : 1;
    return n;
}

std::string filterLineBreak(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '\n' && c != '\r' && c != '\t') out += c;
    }
    return out;
}

std::string filterLineBreakAndSpace(std::string_view text) {
    static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    std::string out;
    const std::string kept = filterLineBreak(text);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] == ' ') continue;
        // 0xE3 can only begin a character in UTF-8, so the comparison cannot match across two
        // characters. Near the end substr returns fewer than three bytes, which never compare
        // equal.
        if (std::string_view(kept).substr(i, 3) == kIdeographicSpace) {
            i += 2;
            continue;
        }
        out += kept[i];
    }
    return out;
}

engine::Color3B hex2c3b(std::string_view text) {
    auto pair = [&](std::size_t at) -> std::uint8_t {
        if (text.size() < at + 2) return 0;
        unsigned value = 0;
        const char* first = text.data() + at;
        auto [end, ec] = std::from_chars(first, first + 2, value, 16);
        // Both digits must be consumed, so a half-valid pair such as 1G reads 0 instead of 1. A
        // short text fills up with zeros: FF80 gives 255, 128, 0.
        return ec == std::errc() && end == first + 2 ? static_cast<std::uint8_t>(value) : 0;
    };
    return {pair(0), pair(2), pair(4)};
}

std::int64_t getBetweenTime(double moment, std::time_t now) {
    return std::llround(moment - static_cast<double>(now) - game.deltaTime);
}

double setInputLength(std::string_view text, double a, double b) {
    for (unsigned char c : text)
        if (c >= 0x80 && c <= 0xC1) return b;
    return a;
}

void getStringLen() {}

std::string guid() {
    // Seeded once per run and shared by later calls. Two 64-bit draws of 16 digits each fill 32
    // characters, and the 33rd byte of the buffer holds the terminator.
    static std::mt19937_64 random{std::random_device{}()};
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return buf;
}

}  // namespace utils
