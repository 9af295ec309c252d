/*
 * Runs the gold market inside the shop, with two views of which one is visible at a time: offers
 * from all sellers, loaded page by page, and the player's own offers. Both lists draw from arrays
 * held by the shop (jbjyData and myjbjydata), so each change to an array has to be followed by a
 * reload of its list. Loading goes from a request through a reply handler to a draw method. Buying
 * and taking off share sendOrder, which guards against double sending and passes a readable reply
 * to the caller's handler. Callbacks hold the page weakly and check it before use.
 */
#include "hall/ShopMarketPage.h"

#include <array>

#include <engine/Button.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "config_extend.h"
#include "dialog/DialogFrame.h"
#include "dialog/LayerChoiceMode.h"
#include "dialog/LayerShopDialog.h"
#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/ShopPageOwner.h"
#include "hall/ShopReplies.h"
#include "hall/ShopWidgets.h"
#include "net/Net.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;
using namespace shop;

namespace {

constexpr const char* kFilterDrop = "texture/shop/filter_drop.png";
constexpr float kToolbar = 60;  // the buttons under the balance strip

// One flag per kind of order, so a pending take-off does not hold up a purchase. They live outside
// the page because sendOrder's reply handler refers to them by reference and may run after the
// page is gone.
bool buying = false;
bool takingOff = false;

void askWealth() { Net.updateUserGold(); }

void setPlayerField(const char* field, const std::optional<std::int64_t>& value) {
    // An absent value leaves the stored one untouched, so a reply without the field cannot reset a
    // balance to zero.
    if (!value) return;
    if (!game.player.is_object()) game.player = json::object();
    game.player[field] = *value;
}

// A row of an offer list: the gold picture with its amount, the middle columns, the diamond
// price and the action at the right.
void addAmounts(engine::Node& row, const json& offer, float width) {
    // Offers and own offers share these columns, so a change here moves both. In a row 600 wide
    // the message starts at 312, the diamond picture is centred at 390 and the price starts at
    // 408; what is right of that is left to the caller's button or state label.
    const float y = ShopMarketPage::kRowHeight / 2;
    auto gold = engine::Sprite::create(kGoldIcon, {44, 44});
    gold->setPosition({36, y});
    row.addChild(gold, 1);
    auto amount = label(utils::transNumber(whole(offer, "gold"), 2), 18, {62, y}, {0, 0.5f}, kGoldInk);
    amount->setName("gold");
    row.addChild(amount, 1);
    // The seller's words are cut short to the room left of the price.
    auto msg = label(stringex::getShortName(textOf(offer, "msg"), 8, 6), 18, {width * 0.52f, y}, {0, 0.5f});
    msg->setName("msg");
    row.addChild(msg, 1);
    auto diamond = engine::Sprite::create(kDiamondIcon, {28, 28});
    diamond->setPosition({width - 210, y});
    row.addChild(diamond, 1);
    auto price = label(textOf(offer, "diamond"), 18, {width - 192, y}, {0, 0.5f}, kGoldInk);
    price->setName("diamond");
    row.addChild(price, 1);
}

}  // namespace

bool ShopMarketPage::buyInFlight() { return buying; }
bool ShopMarketPage::takeOffInFlight() { return takingOff; }
void ShopMarketPage::reset() {
    buying = false;
    takingOff = false;
}

std::shared_ptr<ShopMarketPage> ShopMarketPage::create(engine::Size size, const std::shared_ptr<ShopPageOwner>& shop) {
    auto page = std::make_shared<ShopMarketPage>(size, shop);
    // Both views are built once a shared_ptr owns the page, because their callbacks are made from
    // weak_from_this, which would be empty inside the constructor.
    page->buildOfferView();
    page->buildOwnView();
    return page;
}

ShopMarketPage::ShopMarketPage(engine::Size size, std::weak_ptr<ShopPageOwner> shop) : shop_(std::move(shop)) {
    setName("marketContent");
    setContentSize(size);
}

void ShopMarketPage::buildOfferView() {
    const engine::Size size = contentSize();
    offerView_ = engine::Node::create();
    offerView_->setName("offerView");
    offerView_->setContentSize(size);
    addChild(offerView_);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The buttons belong to the page's own children. A strong pointer in their callbacks would
    // make the page keep itself alive, so each press locks the weak one and does nothing if the
    // page has gone.
    auto self = [weak] { return std::dynamic_pointer_cast<ShopMarketPage>(weak.lock()); };
    const float y = size.height - ShopPageOwner::kHeaderHeight - kToolbar / 2;

    // Captures locals by reference and so may be called only within this method. The callback it
    // stores in the button outlives the method and therefore takes self and action by value.
    auto add = [&](const char* image, const std::string& title, engine::Size s, const std::string& name, float x,
                   std::function<void(ShopMarketPage&)> action) {
        auto b = pushButton(image, title, s, name, [self, action = std::move(action)] {
            if (auto p = self()) action(*p);
        });
        b->setPosition({x, y});
        offerView_->addChild(b, 2);
    };
    add(dialog::kBlueButton, "刷新", {80, 44}, "refresh", 50, [](ShopMarketPage& p) { p.getJBData(1, true); });
    auto box = engine::Scale9Sprite::create("texture/common/box_bg.png", {}, {150, 40});
    box->setContentSize({150, 40});
    box->setPosition({180, y});
    offerView_->addChild(box, 1);
    auto filter = label("", 18, {180, y}, {0.5f, 0.5f});
    filter->setName("filterLabel");
    offerView_->addChild(filter, 2);
    // Must be stored before setFilterLabel runs, which writes its text through this member and
    // skips a null label.
    filterLabel_ = filter;
    setFilterLabel();
    add(kFilterDrop, "", {40, 40}, "filterDrop", 276, [](ShopMarketPage& p) { p.openChoiceMode(); });
    // Search and refresh do the same thing: load page 1 with the filter now in choiceIndex.
    // Picking another filter does not load anything by itself.
    add(dialog::kBlueButton, "搜索", {80, 44}, "search", 346, [](ShopMarketPage& p) { p.getJBData(1, true); });
    add(dialog::kOrangeButton, "我的商品", {110, 44}, "mine", size.width - 200, [](ShopMarketPage& p) { p.showOwnOffers(); });
    add(dialog::kOrangeButton, "出售", {90, 44}, "sell", size.width - 60, [](ShopMarketPage& p) {
        if (auto s = p.shop()) s->openGoldSell();
    });

    const engine::Size view{size.width, size.height - ShopPageOwner::kHeaderHeight - kToolbar};
    offerList_ = engine::ListView::create(view);
    offerList_->setName("offerList");
    offerList_->setItemSize({view.width, kRowHeight});
    // The row count is read from the shop each time and falls to zero when the page or the shop
    // has gone, so the list then has no rows to ask for.
    offerList_->setDelegate({[weak] {
                                 auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock());
                                 auto s = p ? p->shop() : nullptr;
                                 return s ? s->jbjyData.size() : std::size_t{0};
                             },
                             nullptr,
                             [weak](engine::ListItem& item, std::size_t i) {
                                 if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock())) p->fillOffer(item, i);
                             }});
    // This is what drives paging: rows coming into view are reported to onOfferRowShown, which
    // asks for the next page near the end of the loaded ones.
    offerList_->setItemVisibleCallback([weak](engine::ListView&, std::size_t i) {
        if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock())) p->onOfferRowShown(i);
    });
    offerView_->addChild(offerList_, 3);
    auto empty = label(kEmptyText, 24, {view.width / 2, view.height / 2}, {0.5f, 0.5f});
    empty->setName("empty");
    // Hidden until the first drawOffers, so the page does not claim that there are no offers
    // before a reply has come.
    empty->setVisible(false);
    offerView_->addChild(empty, 4);
    emptyLabel_ = empty;
}

void ShopMarketPage::buildOwnView() {
    const engine::Size size = contentSize();
    ownView_ = engine::Node::create();
    ownView_->setName("ownView");
    ownView_->setContentSize(size);
    // Starts hidden; showOwnOffers and showOffers switch the two views as a pair, which keeps them
    // from lying over each other.
    ownView_->setVisible(false);
    addChild(ownView_);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    const float y = size.height - ShopPageOwner::kHeaderHeight - kToolbar / 2;
    auto back = pushButton(dialog::kBlueButton, "返回", {80, 44}, "back", [weak] {
        if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock())) p->showOffers();
    });
    back->setPosition({50, y});
    ownView_->addChild(back, 2);
    // The heads at 0.3 and 0.52 of the width stand over the buyer and message columns of
    // fillOwnOffer and addAmounts; move them together.
    const std::array<std::pair<const char*, float>, 4> heads{
        {{"数量", 110}, {"买家", size.width * 0.3f}, {"比例", size.width * 0.52f}, {"售价", size.width - 190}}};
    for (const auto& [text, x] : heads) ownView_->addChild(label(text, 20, {x, y}, {0, 0.5f}, kGoldInk), 1);
    auto refresh = pushButton(dialog::kBlueButton, "刷新", {80, 44}, "ownRefresh", [weak] {
        if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock())) p->getMyJBData();
    });
    refresh->setPosition({size.width - 50, y});
    ownView_->addChild(refresh, 2);

    const engine::Size view{size.width, size.height - ShopPageOwner::kHeaderHeight - kToolbar};
    ownList_ = engine::ListView::create(view);
    ownList_->setName("ownList");
    ownList_->setItemSize({view.width, kRowHeight});
    ownList_->setDelegate({[weak] {
                               auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock());
                               auto s = p ? p->shop() : nullptr;
                               return s ? s->myjbjydata.size() : std::size_t{0};
                           },
                           nullptr,
                           [weak](engine::ListItem& item, std::size_t i) {
                               if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock())) p->fillOwnOffer(item, i);
                           }});
    ownView_->addChild(ownList_, 3);
}

void ShopMarketPage::setFilterLabel() {
    auto s = shop();
    const int position = s ? s->choiceIndex : 1;
    // choiceIndex counts from 1 and the table from 0, so choice 3 shows entry 2. A choice of 0, or
    // one past the end of the table, shows the first entry, which keeps the lookup within bounds.
    const std::size_t at = position >= 1 && position <= static_cast<int>(SHOP_JBJY_CONTENT.size())
                               ? static_cast<std::size_t>(position - 1)
                               : 0;
    if (auto l = std::dynamic_pointer_cast<engine::Label>(filterLabel_)) l->setString(std::string(SHOP_JBJY_CONTENT[at].info));
}

void ShopMarketPage::openChoiceMode() {
    auto s = shop();
    if (!s) return;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    s->shopNode().addChild(LayerChoiceMode::create([weak](int position) {
                    auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock());
                    auto owner = p ? p->shop() : nullptr;
                    if (!owner) return;
                    // The choice is kept in the shop, where getJBData reads it for the next
                    // request, and the label is then redrawn from it.
                    owner->choiceIndex = position;
                    p->setFilterLabel();
                }),
                kPickerDepth);
}

void ShopMarketPage::getJBData(int page, bool afresh) {
    auto s = shop();
    if (!s) return;
    // jbjyDataIsSelect says that more pages may follow. Once a short page has cleared it,
    // scrolling sends no more requests, while a load afresh passes regardless and lets
    // takeOfferPage set it again.
    if (!s->jbjyDataIsSelect && !afresh) return;
    UILoading::create(s->shopNode(), UILoading::Params{std::string()}, TAG::WAITING, ShopPageOwner::kWaitingDepth);
    const std::string url = httpUrl("JINBI_INTER_URL") + "&page=" + std::to_string(page) +
                            "&num=" + std::to_string(kPageSize) + "&type=" + std::to_string(s->choiceIndex);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::get(
        url,
        [weak, page, afresh](const engine::HttpResponse& event) {
            if (auto self = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock())) self->takeOfferPage(page, afresh, event);
        },
        kListTimeout);
}

void ShopMarketPage::takeOfferPage(int page, bool afresh, const engine::HttpResponse& event) {
    auto owner = shop();
    // A reply for a page that has been taken off the screen is dropped before it can change the
    // shop's list.
    if (!owner || !parent()) return;
    owner->shopNode().removeChildByTag(TAG::WAITING);
    if (!completed(event)) {
        utils::showToast(std::string(Language::get("HTTP_CONNECT_ERROR_NOTICE")));
        return;
    }
    shop::ListReply list = shop::readList(event.body);
    if (list.kind == shop::ListReply::Kind::None) {
        utils::showToast(std::string(Language::get("HTTP_REQUEST_NOTICE")));
        owner->jbjyData.clear();
        drawOffers(1, true);
        return;
    }
    if (list.kind == shop::ListReply::Kind::Unreadable) {
        // Not a list of offers: the list stays as it was.
        utils::showToast(std::string(Language::get("HTTP_CONNECT_ERROR_NOTICE")));
        return;
    }
    // The old offers are thrown away only now that a readable list is in hand, so a refresh that
    // fails to connect leaves them on the screen.
    if (afresh) {
        owner->jbjyData.clear();
        owner->jbjyDataIsSelect = true;
    }
    // Fewer entries than were asked for mean that this was the last page. The test comes after the
    // block above, which sets the flag to true, so that a short first page also ends the paging.
    if (list.entries.size() < kPageSize) owner->jbjyDataIsSelect = false;
    for (json& e : list.entries) owner->jbjyData.push_back(std::move(e));
    drawOffers(page, afresh);
}

void ShopMarketPage::drawOffers(int page, bool afresh) {
    auto s = shop();
    if (!s) return;
    emptyLabel_->setVisible(s->jbjyData.empty());
    if (afresh) {
        // Back to the top before the new rows come in, so no row of the old scroll position
        // reports itself as the next page's trigger.
        s->index = 1;
        // With afresh set, the paging counter has just gone back to 1, so the next page asked for
        // by scrolling is page 2.
        offerList_->jumpToItem(0);
        offerList_->reloadData();
        return;
    }
    offerList_->reloadData();
    // The first row of the new page stands a few rows below the top, so the player sees where
    // the earlier page ended.
    const int top = (page - 1) * static_cast<int>(kPageSize) - 5;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // If a page held 20 offers, page 2 would give top = 20 - 5 = 15, which leaves the last five
    // earlier rows above the first new one. The jump waits for kScrollDelay after the reload, and
    // the page is looked up again because it may have gone by then.
    scheduleOnce(
        [weak, top] {
            auto self = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock());
            if (!self) return;
            // A negative top would turn into a huge index in the cast, so such a page is left
            // where it stands.
            if (top >= 0) self->offerList_->jumpToItem(static_cast<std::size_t>(top));
            if (auto owner = self->shop()) owner->shopNode().removeChildByTag(TAG::WAITING);
        },
        kScrollDelay);
}

void ShopMarketPage::onOfferRowShown(std::size_t index) {
    auto s = shop();
    if (!s) return;
    // If a page held 20 offers, the trigger would be row 18 while index is 1 and row 38 once it is
    // 2. Raising index before the request moves the trigger on, so showing the same row again does
    // not ask for the same page twice.
    const std::size_t trigger = kPageSize * static_cast<std::size_t>(s->index) - 2;  // 1-based row
    if (index + 1 != trigger) return;
    ++s->index;
    getJBData(s->index, false);
}

void ShopMarketPage::fillOffer(engine::ListItem& item, std::size_t index) {
    auto s = shop();
    // The array can shrink between the list's count and this call, for instance when a refresh
    // clears it, so the index is checked again here.
    if (!s || index >= s->jbjyData.size()) return;
    const json offer = s->jbjyData[index];
    const float width = offerList_->itemSize().width;
    auto row = rowFrame("offer" + std::to_string(index + 1), {width, kRowHeight}, {16, 6});
    addAmounts(*row, offer, width);
    auto seller = label("卖家:" + stringex::getShortName(textOf(offer, "nickname"), 12, 10), 18,
                        {width * 0.26f, kRowHeight / 2}, {0, 0.5f});
    seller->setName("seller");
    row->addChild(seller, 1);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The copy of the offer ties the button to what the row shows; looking it up by index at the
    // press could buy another offer after a reload.
    auto buy = pushButton(dialog::kOrangeButton, kBuyText, {110, 46}, "buy", [weak, offer] {
        if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock())) p->pressBuy(offer);
    });
    buy->setPosition({width - 75, kRowHeight / 2});
    row->addChild(buy, 2);
    item.setContent(row);
}

void ShopMarketPage::pressBuy(const json& offer) {
    auto s = shop();
    if (!s) return;
    // The ids are compared as text, the form in which textOf gives the offer's user_id. Without a
    // known own id the check is skipped and the press goes on to the balance.
    const auto own = utils::ownUid();
    if (own && textOf(offer, "user_id") == std::to_string(*own)) {
        utils::showToast(std::string(Language::get("JBJY_GOLDSELL_NOTICE8")));
        return;
    }
    // Checked before the dialog opens, so the player is not asked to confirm a purchase that the
    // balance cannot cover. A balance equal to the price passes. The top-up is given the fixed
    // kShortfallPrice, not a price from the offer.
    if (whole(game.player, "rm") < whole(offer, "diamond")) {
        utils::showToast(std::string(Language::get("JBJY_GOLDSELL_NOTICE11")));
        s->diamondShortfall(kShortfallPrice, std::string(Constants::PAYSOURCE::SHOP_DIAMONDS_LESS));
        return;
    }
    std::weak_ptr<engine::Node> weak = weak_from_this();
    s->shopNode().addChild(LayerShopDialog::create(Language::format("JBJY_GOLDSELL_NOTICE9", textOf(offer, "diamond"),
                                                         utils::transNumber(whole(offer, "gold"), 2)),
                                        LayerShopDialog::kConfirm,
                                        [weak, offer] {
                                            if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock())) p->buy(offer);
                                        }),
                ShopPageOwner::kWindowDepth);
}

void ShopMarketPage::buy(const json& offer) {
    // The last field limits the failure toast to the time the shop is on the screen; takeOff
    // passes false there and reports a failure wherever the player is.
    OrderPost post{"JINBI_BUY_URL", buying, "a market purchase", true};
    // owner is null when the shop is not on the screen, and self is null when the page has gone. A
    // non-null owner was reached through self, so self may be used wherever owner has been
    // checked.
    sendOrder(offer, post, [](ShopMarketPage* self, ShopPageOwner* owner, const json& reply) {
        const auto status = utils::wholeField(reply, "status");
        if (status == -1) {
            if (owner) owner->shopNode().addChild(LayerShopDialog::create(textOf(reply, "desc"), LayerShopDialog::kNotice),
                                       ShopPageOwner::kWindowDepth);
            return;
        }
        // Only status 1 goes on to change the balances.
        if (status != 1) return;
        const auto diamonds = utils::wholeField(reply, "diamondafter");
        const auto gold = utils::wholeField(reply, "goldafter");
        // Both balances are taken on their own. With diamondafter 12 and no goldafter, rm becomes
        // 12, vm stays as it was and the wealth is asked for the rest.
        setPlayerField("rm", diamonds);
        setPlayerField("vm", gold);
        if (!diamonds || !gold) askWealth();
        if (!owner) {
            utils::updateMyInfo();
            return;
        }
        std::weak_ptr<engine::Node> weak = self->weak_from_this();  // shown: the page is there
        owner->shopNode().addChild(LayerShopDialog::create(Language::format("JBJY_GOLDSELL_NOTICE15", textOf(reply, "diamond"),
                                                                 utils::transNumber(whole(reply, "gold"), 2)),
                                                LayerShopDialog::kNotice,
                                                [weak] {
                                                    // The offers are loaded again from the notice's
                                                    // callback, so the list under the dialog stays still
                                                    // until the player has answered it.
                                                    if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock()))
                                                        p->getJBData(1, true);
                                                }),
                        ShopPageOwner::kWindowDepth);
        owner->refurbishVm();
    });
}

void ShopMarketPage::sendOrder(const json& offer, const OrderPost& post, OrderReply onReply) {
    auto s = shop();
    if (!s) return;
    const std::string ordercode = textOf(offer, "ordercode");
    // Turned away before the in-flight flag is set; after that point only a reply or reset() would
    // clear it again.
    if (ordercode.empty()) {
        utils::showToast(kNoOrderText);
        return;
    }
    if (post.inFlight) {
        ENGINE_LOG(Info) << post.what << " is still on its way; not sent again";
        return;
    }
    post.inFlight = true;
    UILoading::create(s->shopNode(), UILoading::Params{std::string(Language::get("JBJY_GOLDSELL_NOTICE10"))}, TAG::WAITING,
                      ShopPageOwner::kWaitingDepth);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // post is a local of the calling method and is gone when the reply arrives, so the handler
    // takes a reference to the flag itself and a copy of the toast choice. The reference has to
    // name a variable that outlives the request, as the two at the top of the file do.
    bool& inFlight = post.inFlight;
    const bool failureToastWhileShown = post.failureToastOnlyWhileShown;
    utils::post(
        httpUrl(post.urlKey), json{{"user_id", utils::ownUid().value_or(0)}, {"ordercode", ordercode}},
        [weak, &inFlight, failureToastWhileShown, onReply = std::move(onReply)](const engine::HttpResponse& event) {
            // Cleared before the page is looked up, so the order is released even when page and
            // shop have gone.
            inFlight = false;
            auto self = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock());
            auto owner = self ? self->shop() : nullptr;
            const bool shown = owner && owner->shopNode().parent();
            if (owner) owner->shopNode().removeChildByTag(TAG::WAITING);
            if (!completed(event)) {
                // For a purchase this toasts only while the shop is shown; for a take-off it
                // toasts in either case.
                if (shown || !failureToastWhileShown) utils::showToast(utils::postFailureText(event));
                // A failed request does not tell whether the server carried out the order, so the
                // balance is asked instead of assumed.
                askWealth();
                return;
            }
            const shop::PostReply reply = shop::readPost(event.body);
            if (!reply.readable) {
                askWealth();
                return;
            }
            // Gone with the shop, the page still lets the reply reach the player record.
            onReply(self.get(), shown ? owner.get() : nullptr, reply.record);
        },
        utils::HTTP_POST_TIMEOUT);
}

void ShopMarketPage::showOwnOffers() {
    offerView_->setVisible(false);
    ownView_->setVisible(true);
    // The own offers are fetched on each visit, while showOffers returns to the other list as it
    // was, without a request.
    getMyJBData();
}

void ShopMarketPage::showOffers() {
    ownView_->setVisible(false);
    offerView_->setVisible(true);
}

void ShopMarketPage::getMyJBData() {
    auto s = shop();
    if (!s) return;
    // The array is emptied without a reload of the list; rows asked for before the reply are
    // turned away by the index check in fillOwnOffer.
    s->myjbjydata.clear();
    UILoading::create(s->shopNode(), UILoading::Params{std::string()}, TAG::WAITING, ShopPageOwner::kWaitingDepth);
    // Reset here and not in requestOwnOffers, because each retry passes through that method and
    // would otherwise start the count again without end.
    s->failTime = 0;
    requestOwnOffers();
}

void ShopMarketPage::requestOwnOffers() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::get(
        httpUrl("MYRECORD_URL") + std::to_string(utils::ownUid().value_or(0)),
        [weak](const engine::HttpResponse& event) {
            auto self = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock());
            auto owner = self ? self->shop() : nullptr;
            // This also ends the retries once the page has left the screen.
            if (!owner || !self->parent()) return;
            if (!completed(event)) {
                // The first request is not counted: were kOwnRetries 3, up to four requests would
                // go out before the error toast. The waiting overlay stays up between them.
                if (owner->failTime < kOwnRetries) {
                    ++owner->failTime;
                    self->requestOwnOffers();
                    return;
                }
                owner->shopNode().removeChildByTag(TAG::WAITING);
                utils::showToast(std::string(Language::get("HTTP_CONNECT_ERROR_NOTICE")));
                return;
            }
            owner->shopNode().removeChildByTag(TAG::WAITING);
            owner->myjbjydata.clear();
            shop::ListReply list = shop::readList(event.body);
            // A reply of any other kind leaves the array empty, and the draw below then shows no
            // rows.
            if (list.kind == shop::ListReply::Kind::Entries) owner->myjbjydata = std::move(list.entries);
            self->drawOwnOffers();
        },
        kListTimeout);
}

void ShopMarketPage::drawOwnOffers() {
    ownList_->reloadData();
    ownList_->jumpToItem(0);
}

void ShopMarketPage::fillOwnOffer(engine::ListItem& item, std::size_t index) {
    auto s = shop();
    if (!s || index >= s->myjbjydata.size()) return;
    const json offer = s->myjbjydata[index];
    const float width = ownList_->itemSize().width;
    auto row = rowFrame("own" + std::to_string(index + 1), {width, kRowHeight}, {16, 6});
    addAmounts(*row, offer, width);
    const auto status = utils::wholeField(offer, "status");
    // Status 1 is an offer still open, the only one given a take-off button, and 3 is one taken
    // down unsold. Every other value shows the buyer's name here and is labelled as sold below.
    const std::string buyer = status == 1 ? "进行中..." : status == 3 ? "未成交" : textOf(offer, "buyer_nick");
    auto buyerLabel = label(buyer, 18, {width * 0.3f, kRowHeight / 2}, {0, 0.5f});
    buyerLabel->setName("buyer");
    row->addChild(buyerLabel, 1);
    if (status == 1) {
        std::weak_ptr<engine::Node> weak = weak_from_this();
        auto off = pushButton(dialog::kOrangeButton, "下架", {100, 44}, "takeOff", [weak, offer] {
            if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock())) p->pressTakeOff(offer);
        });
        off->setPosition({width - 75, kRowHeight / 2});
        row->addChild(off, 2);
    } else {
        auto state = label(status == 3 ? "已下架" : "已售出", 20, {width - 75, kRowHeight / 2}, {0.5f, 0.5f});
        state->setName("state");
        row->addChild(state, 2);
    }
    item.setContent(row);
}

void ShopMarketPage::pressTakeOff(const json& offer) {
    auto s = shop();
    if (!s) return;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Nothing is sent until the player confirms; the dialog keeps a copy of the offer, so a list
    // reloaded meanwhile does not change which one is taken off.
    s->shopNode().addChild(LayerShopDialog::create(std::string(Language::get("JBJY_GOLDSELL_NOTICE13")), LayerShopDialog::kConfirm,
                                        [weak, offer] {
                                            if (auto p = std::dynamic_pointer_cast<ShopMarketPage>(weak.lock()))
                                                p->takeOff(offer);
                                        }),
                ShopPageOwner::kWindowDepth);
}

void ShopMarketPage::takeOff(const json& offer) {
    OrderPost post{"MY_JINBI_OFF_URL", takingOff, "a take-off", false};
    sendOrder(offer, post, [](ShopMarketPage* self, ShopPageOwner* owner, const json& reply) {
        const auto status = utils::wholeField(reply, "status");
        // Both the refusal and the success show the server's own words, even when the shop is off
        // the screen; only a success goes on to the balance.
        if (status == -1 || status == 1) utils::showToast(textOf(reply, "desc"));
        if (status != 1) return;
        const auto gold = utils::wholeField(reply, "goldafter");
        // Only the gold is written, since this reply is read for no diamond balance.
        setPlayerField("vm", gold);
        if (!gold) askWealth();
        if (!owner) {
            utils::updateMyInfo();
            return;
        }
        owner->refurbishVm();
        // The offer's status has changed on the server, so the own list is fetched again instead
        // of being edited in place. self is present because owner was reached through it.
        self->getMyJBData();
    });
}
