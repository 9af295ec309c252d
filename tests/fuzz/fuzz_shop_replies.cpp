// Any texts as the replies of the shop's market and malls and as their goods: the readers of
// the list replies, the post answers and the ticket records keep to what they promise, and the
// ticket and item pages build from any goods records (missing fields, numbers as texts,
// lists, nulls, odd picture addresses) without a fault. The first byte picks which goods list
// the rest fills.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "config_extend.h"
#include "engine/Director.h"
#include "game.h"
#include "hall/LayerShop.h"
#include "hall/ShopItemPage.h"
#include "hall/ShopReplies.h"

namespace {

bool trimmedIsNone(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first != std::string::npos && text.substr(first, last - first + 1) == "-1";
}

void checkReaders(const std::string& text) {
    const shop::ListReply list = shop::readList(text);
    fuzz::check((list.kind == shop::ListReply::Kind::None) == trimmedIsNone(text));
    if (list.kind != shop::ListReply::Kind::Entries) fuzz::check(list.entries.empty());
    for (const nlohmann::json& e : list.entries) fuzz::check(e.is_object());

    const shop::PostReply post = shop::readPost(text);
    fuzz::check(post.readable == post.record.is_object());
    if (!post.readable) fuzz::check(!post.status && !post.refused());

    for (const nlohmann::json& r : shop::readRecords(text)) fuzz::check(r.is_object());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static bool ready = false;
    if (!ready) {
        ready = true;
        fuzz::logEveryLevel();
        fuzz::freshWritableFolder();
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    checkReaders(text);

    fuzz::freshDirector();
    resetGame();
    LayerShop::reset();
    CHANNEL_CONFIGS = {{"TICKET_MARKET", true}, {"TOOLS_MARKET", true}};
    game.player = {{"uid", 10001}, {"rm", data[0]}, {"ticket", data[0]}};
    const nlohmann::json goods = nlohmann::json::parse(text, nullptr, false);
    const nlohmann::json list = goods.is_discarded() ? nlohmann::json() : goods;
    if (data[0] & 1) game.jiangquan = list;
    if (data[0] & 2) game.svip = list;
    auto shop = LayerShop::create(3);
    engine::Director::instance().runningScene()->addChild(shop);
    shop->selectTab(4);  // the item mall
    if (auto page = shop->itemPage(); page && goods.is_array() && !goods.empty() && (data[0] & 4))
        page->pressBuy(goods[0]);  // a shortfall or a purchase that goes nowhere
    shop->selectTab(3);  // the ticket mall
    if (goods.is_array() && !goods.empty() && (data[0] & 8)) shop->pressTicketGoods(goods[0]);
    engine::Director::instance().frame();
    shop->removeFromParent();
    LayerShop::reset();
    return 0;
}
