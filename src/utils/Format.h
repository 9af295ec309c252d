#pragma once
// Turning protocol values into what the player sees: card bytes into card pictures, stakes
// into chip piles, gold and diamond amounts into short texts with 万 and 亿, seconds into
// clock and duration texts, and text into a display width. No state of their own.

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config_extend.h"
#include "engine/Geometry.h"
#include "engine/Sprite.h"

namespace utils {

// ---- cards: low four bits the rank (1 ace .. 13 king), high four bits the suit index
inline constexpr std::string_view kCardAtlas = "texture/cards.plist";
inline constexpr std::string_view kCardAtlasImage = "texture/cards.png";

int getCardValue(int cardByte);
int getCardColor(int cardByte);
// "card_<suit>_<rank>.png"
std::string cardFrameName(int rank, int suit);
// The frame of that card, or nullptr when no loaded atlas holds it.
engine::SpriteFramePtr getCardSpriteFrame(int cardByte);
// A sprite of the card; nullptr for a byte of 0 or below, or when the frame is missing even
// after the card atlas is loaded.
std::shared_ptr<engine::Sprite> getCardSprite(int cardByte);
// A sprite of the frame for that rank and suit, loading the card atlas when needed. A frame
// that is still missing is logged as an error and shown as the missing-image placeholder.
std::shared_ptr<engine::Sprite> getCardValueSprite(int rank, int suit);
// A hand is [card, card, card, handType]. A new hand with the cards in ascending rank (the
// ace above the king) and the type unchanged; nothing for a non-list or a missing card.
std::optional<nlohmann::json> sortCardType(const nlohmann::json& hand);

// ---- chips: chip value -> count, greedy from the largest chip that fits, until the rest is
// below 10 (that rest is not shown).
std::map<std::int64_t, std::int64_t> addChipVm(std::int64_t amount,
                                               std::span<const std::int64_t> chips = CHIP_VM);

// ---- amounts. decimals: 1 keeps one decimal, 2 two, anything else none; kept decimals are
// cut, not rounded.
std::string transNumber(std::int64_t amount, int decimals = 0);
std::string transNumber2(std::int64_t amount, int decimals = 0);
// Like transNumber, with thousands commas below 100000 in size and cut toward zero for
// negative amounts.
std::string transNumber3(std::int64_t amount, int decimals = 0);
std::string transNumber4(std::int64_t amount);
// From 100000: ten-thousands, not cut, then "万金币".
std::string numConversion(std::int64_t amount);
// 12,345 / -12,345
std::string thousands(std::int64_t amount);

// ---- times
// mm:ss, the minutes not reduced to the hour (3600 -> 60:00). Negative counts as 0.
std::string timeTranslate(std::int64_t seconds);
// "HH:MM" of the moment in local time.
std::string timeNows(std::time_t moment);
// Seconds from now until the moment (unix seconds), less `deltaTime` of `game`, rounded.
std::int64_t getBetweenTime(double moment, std::time_t now = std::time(nullptr));
// "5秒钟", "2分钟" (minutes rounded up), "2小时0分钟".
std::string timeConversion(std::int64_t seconds);
// "5秒", "1分5秒", "2时0分".
std::string timeConversion2(std::int64_t seconds);

// ---- texts
// Display width: a byte outside 0x80..0xC1 counts 1, one inside counts a half (ASCII 1, a
// Chinese character 2, a two-byte character 1.5).
double length(std::string_view text);
// Bytes outside 0x80..0xC1: the number of characters of a UTF-8 text.
int stringCount(std::string_view text);
// Without line feeds, carriage returns and tabs.
std::string filterLineBreak(std::string_view text);
// Also without spaces and the ideographic space U+3000.
std::string filterLineBreakAndSpace(std::string_view text);
// b when the text holds any byte in 0x80..0xC1, else a.
double setInputLength(std::string_view text, double a, double b);
// Kept for callers of the old name; does nothing.
void getStringLen();
// A random identifier: 32 lower-case hexadecimal digits.
std::string guid();
// "RRGGBB" -> colour; a pair that is missing or not hexadecimal reads 0.
engine::Color3B hex2c3b(std::string_view text);

}  // namespace utils

using utils::hex2c3b;
