/*
 * Runs the shop: a column of tabs beside a page view, and the exchanges and payments started from
 * its pages. build() settles which tabs the channel allows; from then on tabs_, pageNodes_, the
 * tab group and the page view share one order, linked by positions counted from 1. Choosing a tab
 * ends in onTabSelected(), which turns the page and rebuilds the market, ticket or item page.
 * Exchange replies write the new balances into game.player, from which refurbishVm() redraws the
 * strips and the VIP page. Replies may arrive after the shop has closed, so their callbacks hold
 * it weakly.
 */
#include "hall/LayerShop.h"

#include <algorithm>
#include <array>

#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "config.h"
#include "config_extend.h"
#include "const.h"
#include "hall/ListScreenFrame.h"
#include "utils/UILoading.h"
#include "dialog/DialogFrame.h"
#include "dialog/LayerGoldSell.h"
#include "dialog/LayerJJMarketHistory.h"
#include "dialog/LayerShopDialog.h"
#include "entertainment/LayerLuckdraw.h"
#include "dialog/LayerVIPHelp.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/ShopItemPage.h"
#include "hall/ShopMarketPage.h"
#include "hall/ShopReplies.h"
#include "hall/ShopWidgets.h"
#include "hall/ShopVipPage.h"
#include "net/Net.h"
#include "pay/LayerPay.h"
#include "pay/LayerQuickPay.h"
#include "pay/LayerThirdDiamond.h"
#include "utils/Format.h"
#include "utils/LogPost.h"
#include "utils/OwnInfoEvent.h"
#include "utils/PlayerValues.h"
#include "utils/Avatar.h"
#include "utils/PurchaseEntry.h"
#include "utils/Toast.h"

using nlohmann::json;
using namespace shop;

namespace {

constexpr engine::Color4B kShade{20, 10, 5, 225};  // the lobby barely shows through
// A position counted from 1, used only when the list has at least that many goods; otherwise the
// first is preselected.
constexpr int kPreselectedDiamondGoods = 2;
constexpr const char* kTabOff = "texture/common/listBtn_off.png";
constexpr const char* kTabOn = "texture/common/listBtn_on.png";
constexpr const char* kTicketIcon = "texture/shop/ticket.png";
constexpr const char* kHeaderStrip = "texture/shop/header_bg.png";
constexpr const char* kPlusButton = "texture/shop/plus.png";

struct TabRow {
    LayerShop::Tab tab;
    const char* label;
    const char* channelSwitch;  // nullptr: always shown
    const char* pageName;
};
// The order here is the order on screen. A tab switched off moves the later ones up: without
// GOLD_MARKET the ticket mall is at position 3 and not 4. Code that wants a certain tab must
// therefore ask positionOf() and not use a fixed number.
constexpr std::array<TabRow, 5> kTabRows{{
    {LayerShop::Tab::Gold, "金币", nullptr, "goldPage"},
    {LayerShop::Tab::Vip, "VIP", nullptr, "vipPage"},
    {LayerShop::Tab::GoldMarket, "金币交易", "GOLD_MARKET", "goldMarketPage"},
    {LayerShop::Tab::TicketMall, "奖券商城", "TICKET_MARKET", "ticketPage"},
    {LayerShop::Tab::ItemMall, "道具商城", "TOOLS_MARKET", "itemPage"},
}};

// What a selection shows at the top bar and logs (the page work is done apart).
struct SelectionRow {
    LayerShop::Tab tab;
    bool diamondButton, vipHelpButton;
    const char* behaviour;  // nullptr: none
};
// Every tab of kTabRows needs a row here, because onTabSelected() uses the search result without
// testing for the end.
constexpr std::array<SelectionRow, 5> kSelectionRows{{
    {LayerShop::Tab::Gold, true, false, nullptr},
    {LayerShop::Tab::Vip, false, true, "vipBtn"},
    {LayerShop::Tab::GoldMarket, false, false, "goldBtn"},
    {LayerShop::Tab::TicketMall, false, false, "ticketBtn"},
    {LayerShop::Tab::ItemMall, true, false, nullptr},
}};

// Valid only for tabs listed in kTabRows, as the result is dereferenced untested. tabs_ is filled
// from that table, so its entries qualify.
const TabRow& rowOf(LayerShop::Tab tab) {
    return *std::find_if(kTabRows.begin(), kTabRows.end(), [tab](const TabRow& r) { return r.tab == tab; });
}

// The balance strip of each page: its gold button, which diamond top-up its diamond button
// runs, and whether tickets show (with or without the exchange button).
enum class DiamondAction { TopUp, PayWindow };
struct HeaderRow {
    LayerShop::Tab tab;
    bool goldButton;
    DiamondAction diamond;
    bool ticketsAlways;  // else only with TICKET_MARKET, and then with the exchange button
};
// The VIP tab has no row, which is how addHeader() knows to give that page no strip.
constexpr std::array<HeaderRow, 4> kHeaderRows{{
    {LayerShop::Tab::Gold, false, DiamondAction::TopUp, false},
    {LayerShop::Tab::GoldMarket, true, DiamondAction::TopUp, false},
    {LayerShop::Tab::TicketMall, true, DiamondAction::TopUp, true},
    {LayerShop::Tab::ItemMall, true, DiamondAction::PayWindow, false},
}};

// These two belong to the process and not to one shop. If the shop is closed and reopened while a
// request is under way, the new shop still refuses a second one until the reply clears the flag.
bool exchanging = false;
bool ticketExchanging = false;

// Asks the game server for the wealth instead of guessing what the exchange did.
void askWealth() { Net.updateUserGold(); }

}  // namespace

std::shared_ptr<LayerShop> LayerShop::create(std::optional<int> itemIndex) {
    auto shop = std::make_shared<LayerShop>(itemIndex);
    shop->build(itemIndex.value_or(1));
    return shop;
}

LayerShop::LayerShop(std::optional<int> itemIndex) : itemIndex_(itemIndex) {}

bool LayerShop::exchangeInFlight() { return exchanging; }

// Also drops the in-flight marks, so a new exchange can be sent even if an earlier reply is still
// to come.
void LayerShop::reset() {
    ShopMarketPage::reset();
    ShopItemPage::reset();
    exchanging = false;
    ticketExchanging = false;
}

// Returns nothing for a tab the channel has switched off, so callers must test the result before
// selecting it.
std::optional<int> LayerShop::positionOf(Tab tab) const {
    const auto it = std::find(tabs_.begin(), tabs_.end(), tab);
    if (it == tabs_.end()) return std::nullopt;
    return static_cast<int>(it - tabs_.begin()) + 1;
}

// The range test comes before the conversion to an unsigned index; position 0 would otherwise wrap
// round to a huge one.
std::optional<LayerShop::Tab> LayerShop::tabAt(int position) const {
    if (position < 1 || position > static_cast<int>(tabs_.size())) return std::nullopt;
    return tabs_[static_cast<std::size_t>(position - 1)];
}

// Relies on addPages() having pushed one node for each entry of tabs_, in the same order. A hidden
// tab gives a null pointer, which the page builders take as nothing to do.
engine::NodePtr LayerShop::page(Tab tab) const {
    const auto position = positionOf(tab);
    return position ? pageNodes_[static_cast<std::size_t>(*position - 1)] : nullptr;
}

void LayerShop::build(int itemIndex) {
    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    swallow_ = engine::TouchListener::create();
    swallow_->swallow = true;
    addTouchListener(swallow_);
    auto shade = engine::LayerColor::create(kShade);
    addChild(shade);

    for (const TabRow& row : kTabRows)
        if (!row.channelSwitch || channelSwitchOn(row.channelSwitch)) tabs_.push_back(row.tab);

    choiceIndex = 1;
    index = 1;
    jbjyDataIsSelect = true;
    // The order matters: tabs_ is complete before pages and tabs are made from it, and the pages
    // and top buttons exist before a tab is selected, because onTabSelected() uses them.
    addFixedParts();
    failTime = 0;
    addPages();
    addTabs();
    // An index outside the tabs shown opens the first tab, so tab, page and index agree.
    const int position = tabAt(itemIndex) ? itemIndex : 1;
    tabGroup_->setSelectedIndex(position - 1);
    // Set here too, so the index is right even if selecting the tab did not call back. With three
    // tabs shown, a wish for 4 ends as 1.
    selectIndex = position;
    game.tableLevel.reset();
}

void LayerShop::addFixedParts() {
    const engine::Size screen = contentSize();
    auto bg = engine::Sprite::create("texture/common/bg.jpg", {800, 480});
    bg->setPosition({screen.width / 2, screen.height / 2});
    bg->setScaleX(static_cast<float>(CONFIG_SCREEN_WIDTH) / static_cast<float>(CONFIG_SCREEN_WIDTH_R));
    addChild(bg, 1);
    addChild(hall::makeListFrame(screen, kTabColumn, kTitleBar), 2);

    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerShop>(weak.lock()); };
    close_ = engine::Button::create("texture/common/list_close.png");
    close_->setPosition({40, screen.height - 36});
    close_->setName("close");
    close_->setClickCallback([self](engine::Widget&) {
        if (auto s = self()) s->closeShop();
    });
    addChild(close_, 12);
    auto title = label("商城", 30, {screen.width / 2, screen.height - 36}, {0.5f, 0.5f});
    title->setName("title");
    addChild(title, 12);

    // This button and the diamond button below occupy the same spot, so at most one of them may be
    // visible. Both start hidden, and showTopButtons() picks one or neither for the chosen tab.
    vipHelpBtn_ = pushButton(dialog::kBlueButton, "VIP说明", {120, 44}, "vipHelp");
    vipHelpBtn_->setPosition({screen.width - 90, screen.height - 36});
    vipHelpBtn_->setVisible(false);
    vipHelpBtn_->setClickCallback([self](engine::Widget&) {
        if (auto s = self()) s->openVipHelp();
    });
    addChild(vipHelpBtn_, 12);
    diamondBtn_ = pushButton(dialog::kOrangeButton, "充值钻石", {120, 44}, "diamondTopUp");
    diamondBtn_->setPosition({screen.width - 90, screen.height - 36});
    diamondBtn_->setVisible(false);
    diamondBtn_->setClickCallback([self](engine::Widget&) {
        if (auto s = self()) s->diamondTopUp();
    });
    addChild(diamondBtn_, 12);
}

void LayerShop::addPages() {
    const engine::Size screen = contentSize();
    const engine::Size content{screen.width - kTabColumn, screen.height - kTitleBar};
    pages_ = engine::PageView::create(content);
    pages_->setPosition({kTabColumn, 0});
    // With swiping on, a page could change without its tab, and selectIndex would no longer match
    // what is shown.
    pages_->setSwipeEnabled(false);
    addChild(pages_, 11);
    for (Tab tab : tabs_) {
        auto node = makePage(tab);
        // The size must be set before headers and lists are added, since they take their width and
        // height from the page.
        node->setContentSize(content);
        node->setName(rowOf(tab).pageName);
        pages_->addPage(node);
        pageNodes_.push_back(node);
    }
    // The gold and VIP pages get their content now. The ticket and item pages stay empty until
    // their tab is chosen, and the market page has only its strip until then.
    if (auto gold = page(Tab::Gold)) {
        addHeader(Tab::Gold, gold);
        addGoldList(gold);
    }
    buildVipPage();
    if (auto market = page(Tab::GoldMarket)) addHeader(Tab::GoldMarket, market);
}

void LayerShop::openGoldSell() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // After a sale the balances are refreshed first; then the market is loaded again, if its
    // content exists. A shop that has gone skips all of this, the toast included.
    addChild(LayerGoldSell::create([weak](std::int64_t goldneed) {
                 auto s = std::dynamic_pointer_cast<LayerShop>(weak.lock());
                 if (!s) return;
                 utils::showToast(Language::format("JBJY_GOLDSELL_NOTICE7", utils::transNumber(goldneed, 2)));
                 s->refurbishVm();
                 if (auto market = s->marketPage()) market->getJBData(1, true);
             }),
             kSellDepth);
}

// A bare container; addPages() and the tab handlers put the content in.
engine::NodePtr LayerShop::makePage(Tab) { return engine::Node::create(); }

void LayerShop::addTabs() {
    const engine::Size screen = contentSize();
    tabGroup_ = engine::CheckBoxGroup::create(engine::CheckBoxGroup::Direction::TopToBottom);
    for (Tab tab : tabs_) {
        auto box = engine::CheckBox::create(kTabOff, kTabOn);
        box->setTitleText(rowOf(tab).label);
        box->setName(std::string("tab") + rowOf(tab).pageName);
        tabGroup_->addCheckBox(box);
    }
    // Read after the boxes are added, because the group's height depends on them. The position is
    // the group's lower edge, so its height is subtracted to put the top 10 below the title bar.
    const float height = tabGroup_->contentSize().height;
    tabGroup_->setPosition({kTabColumn / 2 - tabGroup_->contentSize().width / 2, screen.height - kTitleBar - 10 - height});
    std::weak_ptr<engine::Node> weak = weak_from_this();
    tabGroup_->setSelectionCallback([weak](engine::CheckBoxGroup&, int selected, int) {
        if (auto s = std::dynamic_pointer_cast<LayerShop>(weak.lock())) s->onTabSelected(selected + 1);
    });
    addChild(tabGroup_, 12);
}

void LayerShop::selectTab(int position) {
    if (!tabAt(position)) return;
    if (tabGroup_->selectedIndex() == position - 1) {
        onTabSelected(position);  // the shop selects a tab that is already selected: handled again
        return;
    }
    // A changed index reaches onTabSelected() through the group's callback. Calling it here as
    // well would log the visit and build the page twice.
    tabGroup_->setSelectedIndex(position - 1);
}

// Common end of every tab choice, by tap or by code. selectIndex is recorded first, since
// updateInfo() later uses it to find the page to restore.
void LayerShop::onTabSelected(int position) {
    const auto tab = tabAt(position);
    if (!tab) return;
    selectIndex = position;
    pages_->setCurrentPageIndex(static_cast<std::size_t>(position - 1));
    const SelectionRow& row =
        *std::find_if(kSelectionRows.begin(), kSelectionRows.end(), [&](const SelectionRow& r) { return r.tab == *tab; });
    showTopButtons(row.diamondButton, row.vipHelpButton);
    if (row.behaviour) utils::behavior(utils::BEHAVIOR_SHOP, row.behaviour);
    // Market, ticket and item pages are made anew on each visit, so they show the current
    // configuration and balances. Gold and VIP need no work here because their content already
    // stands.
    switch (*tab) {
        case Tab::GoldMarket: buildGoldMarket(); break;
        case Tab::TicketMall: drawTicketPage(); break;
        case Tab::ItemMall: drawItemPage(); break;
        case Tab::Gold:
        case Tab::Vip: break;
    }
}

void LayerShop::showTopButtons(bool diamond, bool help) {
    diamondBtn_->setVisible(diamond);
    vipHelpBtn_->setVisible(help);
}

// Adds the balance strip to a page and registers it for refreshHeaders(). Pages that are wiped and
// redrawn must call this again, as their strip goes with the other children.
void LayerShop::addHeader(Tab tab, const engine::NodePtr& page) {
    const auto rowIt =
        std::find_if(kHeaderRows.begin(), kHeaderRows.end(), [tab](const HeaderRow& r) { return r.tab == tab; });
    if (rowIt == kHeaderRows.end()) return;
    const HeaderRow& row = *rowIt;
    const engine::Size size{page->contentSize().width, kHeaderHeight};
    auto strip = engine::Scale9Sprite::create(kHeaderStrip, {}, size);
    strip->setContentSize(size);
    strip->setAnchorPoint({0, 0});
    strip->setPosition({0, page->contentSize().height - kHeaderHeight});
    strip->setName("header");
    page->addChild(strip, 5);

    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerShop>(weak.lock()); };
    const float y = kHeaderHeight / 2;
    auto addAmount = [&](const char* icon, const char* name, float x) {
        auto mark = engine::Sprite::create(icon, {36, 36});
        mark->setPosition({x, y});
        strip->addChild(mark);
        auto amount = label("", 20, {x + 24, y}, {0, 0.5f}, kGoldInk);
        amount->setName(name);
        strip->addChild(amount);
    };
    auto addPlus = [&](const std::string& name, float x, std::function<void(LayerShop&)> action) {
        auto plus = pushButton(kPlusButton, "", {36, 36}, name);
        plus->setPosition({x, y});
        plus->setClickCallback([self, action = std::move(action)](engine::Widget&) {
            if (auto s = self()) action(*s);
        });
        strip->addChild(plus, 2);
    };

    addAmount(kGoldIcon, "gold", 30);
    // Left out on the gold page, which is where the button would lead.
    if (row.goldButton)
        addPlus("goldBtn", 180, [](LayerShop& s) {
            if (auto gold = s.positionOf(Tab::Gold)) s.selectTab(*gold);
        });
    addAmount(kDiamondIcon, "diamond", 230);
    addPlus("diamondBtn", 380, [diamond = row.diamond](LayerShop& s) {
        if (diamond == DiamondAction::PayWindow) s.itemDiamondTopUp();
        else s.diamondTopUp();
    });
    // The ticket mall shows tickets whatever the switch says, and needs no exchange button because
    // that button leads to it. On the other strips amount and button come together or not at all.
    const bool ticketsOn = channelSwitchOn("TICKET_MARKET");
    if (row.ticketsAlways || ticketsOn) {
        addAmount(kTicketIcon, "ticket", 430);
        if (!row.ticketsAlways)
            addPlus("exchangeBtn", 580, [](LayerShop& s) {
                if (auto ticket = s.positionOf(Tab::TicketMall)) s.selectTab(*ticket);
            });
    }
    // Kept as weak references, so a strip removed with its page's children is freed and does not
    // live on in this list.
    headers_.push_back(strip);
    refreshHeaders();
}

void LayerShop::refreshHeaders() {
    // Pairs each label's name with the field of game.player it shows: gold comes from vm and
    // diamonds from rm. A strip without a ticket label is simply passed over.
    const std::array<std::pair<const char*, const char*>, 3> fields{{{"gold", "vm"}, {"diamond", "rm"}, {"ticket", "ticket"}}};
    // Dropping dead entries first means that every lock() in the loop below yields a strip; it
    // also keeps the list from growing with each redraw of the ticket or item page.
    std::erase_if(headers_, [](const std::weak_ptr<engine::Node>& h) { return h.expired(); });
    for (const auto& weak : headers_) {
        const auto strip = weak.lock();
        for (const auto& [name, field] : fields)
            if (auto amount = std::dynamic_pointer_cast<engine::Label>(strip->getChildByName(name)))
                amount->setString(utils::transNumber(whole(game.player, field), 2));
    }
}

void LayerShop::addGoldList(const engine::NodePtr& page) {
    // The strip's height and a gap of 6 are taken off so that the rows do not run under the strip.
    const engine::Size view{page->contentSize().width, page->contentSize().height - kHeaderHeight - 6};
    goldList_ = rowList(view, game.quicknewConfig, kRowHeight,
                        [this](const json& goods, std::size_t position, float width) { return makeGoldRow(goods, position, width); });
    goldList_->setName("goldList");
    page->addChild(goldList_, 4);
}

engine::NodePtr LayerShop::makeGoldRow(const json& goods, std::size_t position, float width) {
    auto row = rowFrame("goldRow" + std::to_string(position), {width, kRowHeight}, {20, 8});
    auto icon = engine::Sprite::create(kGoldIcon, {56, 56});
    icon->setPosition({50, kRowHeight / 2});
    row->addChild(icon, 1);
    auto remark = label(textOf(goods, "remark"), 22, {90, kRowHeight / 2}, {0, 0.5f});
    remark->setName("remark");
    row->addChild(remark, 1);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The goods are copied into the callback, so a tap buys what this row shows even if
    // game.quicknewConfig has been replaced since.
    addPriceAndBuy(*row, textOf(goods, "goodsValue"), kBuyText, [weak, goods] {
        if (auto s = std::dynamic_pointer_cast<LayerShop>(weak.lock())) s->buyGold(goods);
    });
    return row;
}

// Replaces the content whole each time. It is called from refurbishVm() and on each own-info
// event, so do not keep a pointer from vipPage() across those calls.
void LayerShop::buildVipPage() {
    auto vip = page(Tab::Vip);
    if (!vip) return;
    vip->removeAllChildren();
    vip->addChild(ShopVipPage::create(vip->contentSize(), weak_from_this()));
}

// Looks the content up by name on each call and not through a stored pointer, because
// buildVipPage() keeps replacing it. A hidden tab or missing content gives null.
std::shared_ptr<ShopVipPage> LayerShop::vipPage() const {
    auto vip = page(Tab::Vip);
    return vip ? std::dynamic_pointer_cast<ShopVipPage>(vip->getChildByName("vipContent")) : nullptr;
}

void LayerShop::buildGoldMarket() {
    auto market = page(Tab::GoldMarket);
    if (!market) return;
    // The views go and come afresh; the balance strip stays.
    if (auto old = market->getChildByName("marketContent")) old->removeFromParent();
    // Emptied before the new content is created and asks for its data, so nothing from an earlier
    // visit is carried over.
    jbjyData.clear();
    auto content = ShopMarketPage::create(market->contentSize(), std::static_pointer_cast<LayerShop>(shared_from_this()));
    market->addChild(content, 5);
    content->getJBData(1, true);
}

std::shared_ptr<ShopMarketPage> LayerShop::marketPage() const {
    auto market = page(Tab::GoldMarket);
    return market ? std::dynamic_pointer_cast<ShopMarketPage>(market->getChildByName("marketContent")) : nullptr;
}

void LayerShop::drawTicketPage() {
    auto ticket = page(Tab::TicketMall);
    if (!ticket) return;
    // The page is wiped completely, strip included, which is why the header is added again below
    // on every draw.
    ticket->removeAllChildren();
    // Without ticket goods in the configuration the page stays empty: no strip, no cards.
    if (!game.jiangquan.is_array()) return;
    addHeader(Tab::TicketMall, ticket);
    const engine::Size size = ticket->contentSize();
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto records = pushButton(dialog::kBlueButton, "兑奖记录", {120, 40}, "records");
    records->setPosition({size.width - 70, kHeaderHeight / 2});
    records->setClickCallback([weak](engine::Widget&) {
        if (auto s = weak.lock()) s->addChild(LayerJJMarketHistory::create(), kWindowDepth);
    });
    // The records button sits on the strip, so this must come after addHeader(). The strip is sure
    // to be there because the ticket mall has a row in kHeaderRows.
    ticket->getChildByName("header")->addChild(records, 3);

    // Entries that are no objects are dropped first, so the card numbers and grid places run
    // without gaps.
    std::vector<json> goods;
    for (const json& g : game.jiangquan)
        if (g.is_object()) goods.push_back(g);
    const float width = size.width / static_cast<float>(kTicketsPerRow);
    // Two rows share what is left under the strip, less 5 above and 5 below.
    const float height = (size.height - kHeaderHeight - 10) / 2;
    for (std::size_t i = 0; i < goods.size(); ++i) {
        // The first five on the first row, all further ones on the second.
        const std::size_t column = i < kTicketsPerRow ? i : i - kTicketsPerRow;
        const float rowTop = size.height - kHeaderHeight - 5 - (i < kTicketsPerRow ? 0 : height);
        auto card = makeTicketCard(goods[i], i + 1, {width - 8, height - 8});
        // Places the card by the middle of its cell. On a page 650 wide with five columns each is
        // 130 wide, so the seventh prize, i = 6, takes column 1 of the second row with x = 195.
        card->setPosition({width * (static_cast<float>(column) + 0.5f), rowTop - height / 2});
        ticket->addChild(card, 4);
    }
}

engine::NodePtr LayerShop::makeTicketCard(const json& goods, std::size_t position, engine::Size size) {
    auto card = engine::Button::create(kRowBackground);
    card->setScale9Enabled(true);
    card->setContentSize(size);
    card->setName("ticketCard" + std::to_string(position));
    auto name = label(textOf(goods, "names"), 16, {size.width / 2, size.height - 16}, {0.5f, 0.5f});
    name->setName("names");
    // A long prize name shrinks to the card's width.
    const float room = size.width - 12;
    // A name 200 wide with room for 100 is scaled by 0.5; one that fits keeps its size.
    if (name->contentSize().width > room) name->setScale(room / name->contentSize().width);
    card->addChild(name, 2);
    // Between the name at the top and the price at the bottom.
    auto picture = shop::mallPicture(textOf(goods, "pic"), {size.width - 16, size.height - 60});
    picture->setName("picture");
    picture->setPosition({size.width / 2, size.height / 2});
    card->addChild(picture, 1);
    auto mark = engine::Sprite::create(kTicketIcon, {24, 24});
    mark->setPosition({size.width / 2 - 24, 16});
    card->addChild(mark, 2);
    auto price = label(textOf(goods, "nums"), 16, {size.width / 2 - 8, 16}, {0, 0.5f}, kGoldInk);
    price->setName("nums");
    card->addChild(price, 2);
    std::weak_ptr<engine::Node> weakPicture = picture;
    // Dims the picture while the finger is down. An event other than Began or Moved restores full
    // opacity, so a cancelled press does not leave it dim.
    card->setTouchCallback([weakPicture](engine::Widget&, engine::Widget::TouchEventType type) {
        const bool held =
            type == engine::Widget::TouchEventType::Began || type == engine::Widget::TouchEventType::Moved;
        if (auto p = weakPicture.lock()) p->setOpacity(held ? 180 : 255);
    });
    std::weak_ptr<engine::Node> weak = weak_from_this();
    card->setClickCallback([weak, goods](engine::Widget&) {
        if (auto s = std::dynamic_pointer_cast<LayerShop>(weak.lock())) s->pressTicketGoods(goods);
    });
    return card;
}

void LayerShop::pressTicketGoods(const json& goods) {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Having exactly the price is enough: 50 tickets for a prize of 50 lead to the confirmation,
    // 49 to the notice. This test uses the balance held locally; the server's reply decides the
    // exchange itself.
    if (whole(game.player, "ticket") < whole(goods, "nums")) {
        addChild(LayerShopDialog::create(std::string(Language::get("JJMARKET_NOTICE1")), LayerShopDialog::kNotice,
                                         [weak] {
                                             auto s = std::dynamic_pointer_cast<LayerShop>(weak.lock());
                                             if (!s || !game.tipLayer) return;
                                             // The wheel goes on tipLayer and not on the shop,
                                             // because the shop is closed right after and would
                                             // take its children along.
                                             auto wheel = LayerLuckdraw::create();
                                             wheel->setTag(kLuckdrawTag);
                                             game.tipLayer->addChild(wheel, kLuckdrawDepth);
                                             s->closeShop();
                                         }),
                 kWindowDepth);
        return;
    }
    // Nothing is sent yet: only confirming this dialog calls exchangeTickets(), with the goods
    // copied at the time of the tap.
    addChild(LayerShopDialog::create(Language::format("JJMARKET_NOTICE2", textOf(goods, "nums"), textOf(goods, "names")),
                                     LayerShopDialog::kConfirm,
                                     [weak, goods] {
                                         if (auto s = std::dynamic_pointer_cast<LayerShop>(weak.lock()))
                                             s->exchangeTickets(goods);
                                     }),
             kWindowDepth);
}

bool LayerShop::ticketExchangeInFlight() { return ticketExchanging; }

void LayerShop::exchangeTickets(const json& goods) {
    if (ticketExchanging) {
        ENGINE_LOG(Info) << "a ticket exchange is still on its way; not sent again";
        return;
    }
    // Set before the request goes out, so a second confirmation is turned away until the reply
    // arrives.
    ticketExchanging = true;
    // Tagged so that the reply can find and remove it without a pointer.
    UILoading::create(*this, UILoading::Params{std::string(Language::get("JJMARKET_NOTICE3"))}, TAG::WAITING,
                      kWaitingDepth);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::post(
        httpUrl("JIANGQUAN_DUIHUAN_URL"), json{{"user_id", game.uid.value_or(0)}, {"id", goods.value("id", json())}},
        [weak](const engine::HttpResponse& event) {
            // Cleared before any of the returns below, so a failed, unreadable or refused exchange
            // does not block the next one.
            ticketExchanging = false;
            auto self = std::dynamic_pointer_cast<LayerShop>(weak.lock());
            if (self) self->removeChildByTag(TAG::WAITING);
            // A failed request does not tell whether the server carried out the exchange, so the
            // balances are asked for and not assumed unchanged.
            if (event.outcome != engine::HttpResponse::Outcome::Completed) {
                utils::showToast(utils::postFailureText(event));
                askWealth();
                return;
            }
            const shop::PostReply post = shop::readPost(event.body);
            const json& reply = post.record;
            if (!post.readable) {
                askWealth();
                return;
            }
            // Only status -1 counts as a refusal; a reply without a status is taken as done.
            const bool done = utils::wholeField(reply, "status") != -1;
            if (done) {
                // Assigning by key throws on a JSON value that is neither null nor an object, so
                // an empty object is put in place first.
                if (!game.player.is_object()) game.player = json::object();
                const auto gold = utils::wholeField(reply, "gold_after");
                const auto tickets = utils::wholeField(reply, "ticket_after");
                if (gold) game.player["vm"] = *gold;
                if (tickets) game.player["ticket"] = *tickets;
                // If either balance is missing from the reply, only the one given is written and
                // the server is asked for the wealth.
                if (!gold || !tickets) askWealth();
            }
            // The object may outlive its place on screen, so the parent is tested too. With the
            // shop gone there is nowhere to show the dialog, but a finished exchange still
            // refreshes the player's info.
            if (!self || !self->parent()) {
                if (done) utils::updateMyInfo();
                return;
            }
            self->addChild(LayerShopDialog::create(textOf(reply, "desc"), LayerShopDialog::kNotice), kWindowDepth);
            if (done) self->refurbishVm();
        },
        utils::HTTP_POST_TIMEOUT);
}

void LayerShop::drawItemPage() {
    auto item = page(Tab::ItemMall);
    if (!item) return;
    item->removeAllChildren();
    // Without VIP cards in the configuration the page stays empty, as the ticket page does.
    if (!game.svip.is_array()) return;
    addHeader(Tab::ItemMall, item);
    // The content gets the full page size and a depth of 4, below the strip's 5, so the strip
    // stays on top where they overlap.
    item->addChild(ShopItemPage::create(item->contentSize(), std::static_pointer_cast<LayerShop>(shared_from_this())), 4);
}

std::shared_ptr<ShopItemPage> LayerShop::itemPage() const {
    auto item = page(Tab::ItemMall);
    return item ? std::dynamic_pointer_cast<ShopItemPage>(item->getChildByName("itemContent")) : nullptr;
}

void LayerShop::openVipHelp() { addChild(LayerVIPHelp::create(), kHelpDepth); }

// The record passed in is ignored; the redraw reads game.player.
void LayerShop::updateInfo(const json&) { updateInfo(); }

// Restores the current tab after the player's data changed. It does not go through
// onTabSelected(), so no visit is logged and the market keeps its state; only the ticket page is
// redrawn.
void LayerShop::updateInfo() {
    if (!tabAt(selectIndex)) selectIndex = 1;
    // Position 1 exists in every channel because the gold and VIP tabs have no switch, so this
    // dereference holds after the fallback above.
    const Tab tab = *tabAt(selectIndex);
    showTopButtons(tab == Tab::Gold, tab == Tab::Vip);
    pages_->setCurrentPageIndex(static_cast<std::size_t>(selectIndex - 1));
    if (tab == Tab::TicketMall) drawTicketPage();
    refurbishVm();
}

// The listener lives only while the shop is on stage; onExit() must remove it, or each new entry
// would add another.
void LayerShop::onEnter() {
    PlayerInfoScreen::onEnter();
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The level may change while the shop is open (a VIP notice, a purchase elsewhere).
    levelListener_ = engine::Director::instance().eventDispatcher().addListener(
        utils::OWN_INFO_REFRESHED, [weak](const json&) {
            if (auto s = std::dynamic_pointer_cast<LayerShop>(weak.lock())) {
                // Calls just the two redraw steps and not refurbishVm(), which would send new
                // requests for every such event.
                s->refreshHeaders();
                s->buildVipPage();
            }
        });
}

// Undoes onEnter() in reverse order. The handle is cleared so that no removed listener is still
// referred to.
void LayerShop::onExit() {
    engine::Director::instance().eventDispatcher().removeListener(levelListener_);
    levelListener_ = {};
    PlayerInfoScreen::onExit();
}

// Redraws from the data at hand and, when no state is given, also asks the server for fresh
// figures. Whether a state is given is what counts and not its value: passing 0 also stops after
// the redraw.
void LayerShop::refurbishVm(std::optional<int> state, bool refresh) {
    refreshHeaders();
    buildVipPage();
    if (state) return;
    Net.updateUserGold();
    // No player given: the main layer refreshes its bar and does not call updateInfo back.
    utils::updateMyInfo(nullptr, refresh);
}

// Opens the window on tipLayer, so it does not depend on the shop staying open. Without that layer
// nothing happens.
void LayerShop::diamondTopUp() {
    if (!game.tipLayer) return;
    engine::NodePtr window;
    if (game.PayThird == "f") {
        // The preselected position must lie within the list: six goods give 2, a single one gives
        // 1. A configuration that is no array counts as 0 and also gives 1.
        const int count = game.tgoodsConfig.is_array() ? static_cast<int>(game.tgoodsConfig.size()) : 0;
        window = LayerPay::create({game.tgoodsConfig, count >= kPreselectedDiamondGoods ? kPreselectedDiamondGoods : 1, 1,
                                   std::string(Constants::PAYSOURCE::SHOP_DIAMOND), nullptr});
    } else {
        window = LayerThirdDiamond::create(std::string(Constants::PAYSOURCE::HALL_FIRST));
    }
    game.tipLayer->addChild(window, kWindowDepth);
}

// Differs from diamondTopUp() in always opening LayerPay, whatever game.PayThird says.
void LayerShop::itemDiamondTopUp() {
    if (!game.tipLayer) return;
    const int count = game.tgoodsConfig.is_array() ? static_cast<int>(game.tgoodsConfig.size()) : 0;
    game.tipLayer->addChild(LayerPay::create({game.tgoodsConfig, count >= kPreselectedDiamondGoods ? kPreselectedDiamondGoods : 1,
                                              1, std::string(Constants::PAYSOURCE::SHOP_DIAMOND), nullptr}),
                            kWindowDepth);
}

// Called when the player's diamonds do not cover a purchase: finds diamond goods for the price and
// offers them. If none fits, a toast is all that happens.
void LayerShop::diamondShortfall(std::int64_t price, const std::string& source) {
    const std::optional<int> position = utils::diamondsPay(game.tgoodsConfig, price);
    if (!position) {
        utils::showToast(kNoDiamondGoodsText);
        return;
    }
    // Either condition goes straight to the payment prompt; otherwise the payment window opens
    // with the goods found preselected. The position counts from 1, hence the step down for the
    // array index.
    if (VERSION_HOST < VERSION_PAY_HOST || game.PayThird == "t") {
        pay(game.tgoodsConfig[static_cast<std::size_t>(*position - 1)], source);
        return;
    }
    addChild(LayerPay::create({game.tgoodsConfig, *position, 1, source, nullptr}), kWindowDepth);
}

void LayerShop::pay(const json& goods, const std::string& source) {
    utils::showPayPrompt(shared_from_this(), utils::payOrder(goods, source));
    // Logs the goods by id, so goodsId 7 is recorded as "goods7".
    utils::behavior(utils::BEHAVIOR_SHOP, "goods" + textOf(goods, "goodsId"));
}

// goodsValue is compared with the player's diamonds, while price is used to look for diamond goods
// to buy. With 100 diamonds an item of goodsValue 100 is exchanged; with 99 the player is led to a
// payment.
void LayerShop::buyGold(const json& goods) {
    if (whole(game.player, "rm") >= whole(goods, "goodsValue")) {
        exchange(goods);
        return;
    }
    diamondShortfall(whole(goods, "price"), std::string(Constants::PAYSOURCE::RECHARGE_SHOP));
}

// Swaps diamonds for gold on the server; nothing is deducted locally beforehand. It follows the
// same course as exchangeTickets(), with its own flag, so one exchange of each kind may be under
// way together.
void LayerShop::exchange(const json& goods) {
    if (exchanging) {
        ENGINE_LOG(Info) << "a diamond exchange is still on its way; not sent again";
        return;
    }
    exchanging = true;
    UILoading::create(*this, UILoading::Params{std::string(Language::get("ZSDUIHUANJB_NOTICE"))}, TAG::WAITING,
                      kWaitingDepth);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The callback needs the string that post() returns, but is built before post() has returned
    // it. The shared string bridges this: it is filled afterwards, and the callback reads it when
    // the reply comes.
    auto posted = std::make_shared<std::string>();
    *posted = utils::post(
        httpUrl("DIAMONDBUY_URL"), json{{"user_id", game.uid.value_or(0)}, {"GoodsID", goods.value("goodsId", json())}},
        [weak, posted](const engine::HttpResponse& event) {
            // Cleared ahead of all the returns, so whatever the outcome the next exchange can be
            // sent.
            exchanging = false;
            auto self = std::dynamic_pointer_cast<LayerShop>(weak.lock());
            if (self) self->removeChildByTag(TAG::WAITING);
            if (event.outcome != engine::HttpResponse::Outcome::Completed) {
                utils::showToast(utils::postFailureText(event));
                askWealth();
                return;
            }
            const LayerQuickPay::ExchangeReply reply = LayerQuickPay::readExchangeReply(event.body);
            using Kind = LayerQuickPay::ExchangeReply::Kind;
            // The reply gives no figures to rely on though the exchange may have gone through, so
            // the server is asked for the wealth.
            if (reply.kind == Kind::Unreadable) {
                askWealth();
                return;
            }
            // The server's own text is shown and the refusal is reported together with what post()
            // returned. The balances are left alone.
            if (reply.kind == Kind::Refused) {
                utils::showToast(reply.desc);
                postError("info:" + *posted);
                return;
            }
            if (!game.player.is_object()) game.player = json::object();
            // Only the figures the reply contains are written; an absent one leaves the old
            // balance until the refresh below.
            if (reply.diamondsAfter) game.player["rm"] = *reply.diamondsAfter;
            if (reply.goldAfter) game.player["vm"] = *reply.goldAfter;
            utils::showToast(Language::format("ZSDUIHUANJB_NOTICE2", reply.diamondsSpent,
                                              utils::transNumber(reply.goldReceived, 2)));
            // refurbishVm() already asks for the wealth and refreshes the player's info, so the
            // other branch makes those two calls itself.
            if (self && self->parent()) {
                self->refurbishVm();
            } else {
                // The shop has closed: its figures still reach the player bar and the server's.
                askWealth();
                utils::updateMyInfo();
            }
        },
        utils::HTTP_POST_TIMEOUT);
}

// Clears the client's record of the current screen only if it still points to this shop, so a
// screen that has taken its place is not dropped. keep is needed because both that record and the
// parent may be the last owners.
void LayerShop::closeShop() {
    auto keep = shared_from_this();
    if (game.curLayer && game.curLayer->layerview.get() == this) game.curLayer->layerview.reset();
    removeFromParent();
}
