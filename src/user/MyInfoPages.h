#pragma once
// The drawing of the info centre's property and messages pages. The property page shows the
// five own gift counts (labels "giftCount1" .. "giftCount5") and the buttons "clearEggs" and
// "sellGifts", whose actions the screen gives; the messages page lists the first mails of a
// mail list, one wrapped white text a row ("mail0", "mail1" ...), and reacts to no taps.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Geometry.h"
#include "engine/Node.h"

namespace myinfo_pages {

inline constexpr const char* kGiftTitle = "我的礼物";
inline constexpr const char* kClearEggs = "消除鸡蛋";
inline constexpr const char* kSellGifts = "变卖礼物";
inline constexpr std::size_t kMailRows = 10;
inline constexpr const char* kGiftSlot = "texture/myinfo/gift_slot.png";
inline constexpr const char* kMailLine = "texture/myinfo/mail_line.png";

struct GiftActions {
    std::function<void()> clearEggs;
    std::function<void()> sellGifts;
};

// The count of gift id 1..5 in a player record's "gift" list (0 when absent or not a count).
std::int64_t giftCount(const nlohmann::json& player, int giftId);
std::string giftCountName(int giftId);  // "giftCount<id>"

engine::NodePtr giftPage(engine::Size size, const nlohmann::json& player, GiftActions actions);

// "【充值】" for types 2 and 3, "【钱包】" 4, "【售卖】" 5, "【通知】" for any other value.
std::string mailTag(std::int64_t type);
// The row text: the tag, the receive time, two spaces and the content.
std::string mailText(const nlohmann::json& mail);

// At most kMailRows rows of the list; a list that is not a list shows none.
engine::NodePtr messagePage(engine::Size size, const nlohmann::json& mails);

}  // namespace myinfo_pages
