/*
 * Lists the cards of game.svip and carries a purchase from the button to the player record. A
 * press goes through pressBuy, which checks the diamonds, to buy, which posts the order; the reply
 * writes the new balance and VIP level into game.player and then has the shop refresh itself. The
 * reply handler holds the shop weakly and does not touch the page, so a purchase is still settled
 * after either has gone.
 */
#include "hall/ShopItemPage.h"

#include <engine/Log.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "dialog/DialogFrame.h"
#include "game.h"
#include "hall/ShopPageOwner.h"
#include "hall/ShopReplies.h"
#include "hall/ShopWidgets.h"
#include "net/Net.h"
#include "utils/Avatar.h"
#include "utils/LogPost.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"
#include "utils/VipPoints.h"

using nlohmann::json;
using namespace shop;

namespace {

// Kept outside the page object because the page is rebuilt while a reply may be pending; a member
// would start again at false and let a second order out.
bool purchasing = false;

void askWealth() { Net.updateUserGold(); }

// The end of a purchase that brought nothing to count: the overlay goes, the wealth is asked;
// a request that failed (not an unreadable reply) is toasted.
void failed(const std::shared_ptr<ShopPageOwner>& owner, const engine::HttpResponse* event) {
    utils::closeVipPurchase();
    if (event && owner && owner->shopNode().parent()) utils::showToast(utils::postFailureText(*event));
    askWealth();
}

}  // namespace

bool ShopItemPage::purchaseInFlight() { return purchasing; }

void ShopItemPage::reset() {
    purchasing = false;
    utils::resetVipPoints();
}

std::shared_ptr<ShopItemPage> ShopItemPage::create(engine::Size size, const std::shared_ptr<ShopPageOwner>& shop) {
    auto page = std::make_shared<ShopItemPage>(size, shop);
    // Built after make_shared, not in the constructor: the rows take weak_from_this, which is
    // empty until a shared_ptr owns the page, and their buttons would then do nothing.
    page->buildList();
    return page;
}

ShopItemPage::ShopItemPage(engine::Size size, std::weak_ptr<ShopPageOwner> shop) : shop_(std::move(shop)) {
    setName("itemContent");
    setContentSize(size);
}

void ShopItemPage::buildList() {
    const engine::Size view{contentSize().width, contentSize().height - ShopPageOwner::kHeaderHeight - 6};
    list_ = rowList(view, game.svip, kRowHeight,
                    [this](const json& card, std::size_t position, float width) { return makeRow(card, position, width); });
    list_->setName("itemList");
    addChild(list_);
}

engine::NodePtr ShopItemPage::makeRow(const json& card, std::size_t position, float width) {
    auto row = rowFrame("itemRow" + std::to_string(position), {width, kRowHeight}, {20, 8});
    // Inside the row's frame (8 points less than the row) with a little room above and below.
    auto picture = shop::mallPicture(textOf(card, "pic"), {96, kRowHeight - 16});
    picture->setName("picture");
    picture->setPosition({56, kRowHeight / 2});
    row->addChild(picture, 1);
    auto meno = label(textOf(card, "meno"), 18, {104, kRowHeight / 2}, {0, 0.5f});
    meno->setName("meno");
    row->addChild(meno, 1);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The button keeps its own copy of the card, so it buys what the row showed even if the sale
    // list changes later.
    addPriceAndBuy(*row, textOf(card, "nums"), kBuyText, [weak, card] {
        if (auto p = std::dynamic_pointer_cast<ShopItemPage>(weak.lock())) p->pressBuy(card);
    });
    return row;
}

void ShopItemPage::pressBuy(const json& card) {
    auto owner = shop_.lock();
    if (!owner) return;
    // A balance equal to the price is enough: 60 diamonds buy a card of 60, while 59 lead to the
    // top-up, which is given the card's pay value and not the missing diamonds.
    if (whole(game.player, "rm") < whole(card, "nums")) {
        utils::showToast(std::string(Language::get("JBJY_GOLDSELL_NOTICE11")));
        owner->diamondShortfall(whole(card, "pay"), std::string(Constants::PAYSOURCE::SHOP_DIAMONDS_LESS));
        return;
    }
    buy(card);
}

void ShopItemPage::buy(const json& card) {
    auto owner = shop_.lock();
    if (!owner) return;
    if (!card.is_object()) {
        // The sale list came from the configuration: an entry that is not a record names no card.
        ENGINE_LOG(Warn) << "a card without a record is not for sale";
        return;
    }
    if (purchasing) {
        ENGINE_LOG(Info) << "a card purchase is still on its way; not sent again";
        return;
    }
    // Set only after the checks above, since nothing but the reply or reset() clears it; an early
    // return after this point would block further purchases.
    purchasing = true;
    utils::openVipPurchase(utils::wholeField(card, "id").value_or(0));
    UILoading::create(owner->shopNode(), UILoading::Params{std::string(Language::get("ZSDUIHUANDAOJU_NOTICE"))}, TAG::WAITING,
                      ShopPageOwner::kWaitingDepth);
    std::weak_ptr<ShopPageOwner> weakShop = owner;
    // The handler needs the text that post returns, which does not exist yet when the handler is
    // built, so both share a string that is filled in by the assignment.
    auto posted = std::make_shared<std::string>();
    *posted = utils::post(
        httpUrl("SVIP_DUIHUAN_URL"), json{{"user_id", utils::ownUid().value_or(0)}, {"id", card.value("id", json())}},
        [weakShop, posted](const engine::HttpResponse& event) {
            // Cleared before any branch, so every way out of the handler allows the next purchase.
            purchasing = false;
            auto s = weakShop.lock();
            const bool shown = s && s->shopNode().parent();
            if (s) s->shopNode().removeChildByTag(TAG::WAITING);
            if (!completed(event)) {
                failed(s, &event);
                return;
            }
            const shop::PostReply post = shop::readPost(event.body);
            const json& reply = post.record;
            if (!post.readable) {
                failed(s, nullptr);
                return;
            }
            if (utils::wholeField(reply, "status") == -1) {
                utils::closeVipPurchase();
                if (shown) utils::showToast(textOf(reply, "desc"));
                postError("info:" + *posted);
                return;
            }
            if (!game.player.is_object()) game.player = json::object();
            const auto diamonds = utils::wholeField(reply, "diamond_after");
            const auto level = utils::wholeField(reply, "vip");
            // Each field is written only if the reply holds it. With diamond_after 40 and no vip,
            // rm becomes 40, vipType keeps its old value and the wealth is asked from the server
            // below.
            if (diamonds) game.player["rm"] = *diamonds;
            if (level) game.player["vipType"] = *level;
            utils::countPurchasePoints(utils::wholeField(reply, "vippoint").value_or(0));
            if (!diamonds || !level) askWealth();
            // With the shop off the screen there is nothing to redraw, so the player's own info is
            // updated instead.
            if (!shown) {
                utils::updateMyInfo(nullptr, true);
                return;
            }
            utils::showToast(textOf(reply, "desc"));
            s->refurbishVm(std::nullopt, true);
        },
        utils::HTTP_POST_TIMEOUT);
}
