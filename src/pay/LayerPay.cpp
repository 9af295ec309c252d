/*
 * Builds the pay windows and turns a press on a method button into a pay order. The constructor
 * settles the selected position first, since the list, the details and the method buttons are all
 * built from it. A tab click later repeats the last two for its goods, replacing the old labels
 * and buttons. awaitingHost_ outlives such a rebuild: pay() sets it on Android, new buttons take
 * their enabled state from it, and hostAnswered() clears it.
 */
#include "pay/LayerPay.h"

#include <algorithm>
#include <array>

#include <engine/Device.h>
#include <engine/Json.h>

#include "config_extend.h"
#include "game.h"
#include "utils/LogPost.h"
#include "utils/PurchaseEntry.h"
#include "JavaUtils.h"

using nlohmann::json;

namespace {

constexpr engine::Size kPanel{720, 440};
constexpr engine::Size kPanel2{580, 360};
constexpr engine::Size kTabSize{170, 50};
constexpr engine::Size kMethodSize{140, 58};
constexpr engine::Size kListSize{180, kPanel.height - 120};
constexpr engine::Color3B kWhite{255, 255, 255};
constexpr engine::Color3B kDarkRed{140, 20, 20};
constexpr engine::Color3B kInk{70, 40, 20};
constexpr engine::Color3B kGrey{90, 90, 90};

constexpr const char* kTitleImage = "texture/pay/pay_title.png";
constexpr const char* kTabImage = "texture/pay/pay_tab.png";
constexpr const char* kTabSelectedImage = "texture/pay/pay_tab_selected.png";
constexpr const char* kHotBadge = "texture/pay/pay_badge_hot.png";
constexpr const char* kDiscountBadge = "texture/pay/pay_badge_discount.png";
constexpr const char* kBuyNowImage = "texture/pay/pay_buy_now.png";

// These prices are compared with the goods' raw `price` field, before yuanText formats it.
constexpr long long kHotPrice = 1000;
constexpr long long kDiscountPrice = 50000;
constexpr long long kPhoneBillAbove = 600;
constexpr long long kPhoneBillUpTo = 30000;

struct Method {
    const char* flag;
    const char* title;
};
// The row index plus one is the method number that goes into the order's `code` and into the
// button's image name, so rows must not be reordered.
constexpr std::array<Method, LayerPay::kMethods> kMethodTable = {{
    {"ALIPAY_FLAG", "支付宝"},
    {"WECHAT_FLAG", "微信支付"},
    {"UNION_PAY", "银联卡"},
    {"CREDIT_PAY", "信用卡"},
    {"HUAFEI_PAY", "话费支付"},
    {"IOSPAY_FLAG", "苹果支付"},
}};

// A missing or unreadable price counts as 0, which also keeps the phone bill method hidden.
long long priceOf(const json& goods) { return engine::wholeField<long long>(goods, "price").value_or(0); }


// Replaces just the first "%s"; a format without one comes back unchanged.
std::string format1(const char* format, const std::string& a) {
    std::string out = format;
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, a);
    return out;
}

}  // namespace

// pay() and close() call shared_from_this, which needs a window owned by a shared_ptr, as
// make_shared provides.
std::shared_ptr<LayerPay> LayerPay::create(PayWindowArgs args) { return std::make_shared<LayerPay>(std::move(args)); }

std::shared_ptr<LayerPay2> LayerPay2::create(PayWindowArgs args) {
    return std::make_shared<LayerPay2>(std::move(args));
}

LayerPay::LayerPay(PayWindowArgs args) : LayerPay(std::move(args), kPanel, true) {}

// Both windows are built here. A goods list that is no array becomes an empty one, so the later
// size and index steps can rely on an array. During this constructor virtual calls reach
// LayerPay's own versions, even for a LayerPay2.
LayerPay::LayerPay(PayWindowArgs args, engine::Size panel, bool withList)
    : PayPopup(150, panel), args_(std::move(args)) {
    if (!args_.goodsList.is_array()) args_.goodsList = json::array();
    const int count = static_cast<int>(args_.goodsList.size());
    // Positions count from 1. With five goods a requested 7 or 0 falls back to 1; with an empty
    // list it is also 1, and goodsAt(1) then gives null.
    selected_ = args_.selectedPos >= 1 && args_.selectedPos <= count ? args_.selectedPos : 1;
    buildHeader(withList);
    if (withList) buildList();
    setGoodsContent(selected_);
    paymentSelect(selected_);
}

void LayerPay::buildHeader(bool withNote) {
    const engine::Size size = panelSize();
    addImage(kTitleImage, {size.width / 2, size.height - 30});
    // Beside the title on the wide window; on the narrow single-goods one the title leaves no
    // room beside it, so the line sits below it, at the right.
    const engine::Vec2 tel = withNote ? engine::Vec2{size.width - 70, size.height - 30}
                                      : engine::Vec2{size.width - 30, size.height - 64};
    addLabel(engine::textField(game.configBase, "diamond_kf_tel"), 16, tel, kInk, {1, 0.5f});
    if (withNote) addLabel(engine::textField(game.configBase, "diamond_bl_meno"), 18, {size.width / 2, size.height - 72}, kInk);
    addButton(pay::kHelpImage, "", {30, size.height - 30}, {44, 44}, [] { utils::openHelp(); })->setName("help");
    addCloseButton([this] { close(); });
}

void LayerPay::buildList() {
    const int count = static_cast<int>(args_.goodsList.size());
    list_ = engine::ScrollView::create(kListSize, engine::ScrollView::Direction::Vertical);
    list_->setPosition({15, 20});
    // The content is never lower than the view of 320: five rows need 280 and get 320, ten rows
    // get 560.
    const float height = std::max(kListSize.height, kRowHeight * count);
    list_->setInnerContainerSize({kListSize.width, height});
    panel()->addChild(list_, 2);
    for (int i = 1; i <= count; ++i) {
        const json& goods = args_.goodsList[i - 1];
        const std::string title =
            args_.windowCode == 2 ? engine::textField(goods, "goodsName") : pay::yuanText(priceOf(goods)) + "元";
        // y grows upwards, so rows are placed down from the top edge: with ten rows the first is
        // centred at 532 and the last at 28.
        const engine::Vec2 at{kListSize.width / 2, height - kRowHeight * (i - 0.5f)};
        auto tab = addButton(kTabImage, title, at, kTabSize, [this, i] { selectGoods(i); }, list_->innerContainer().shared_from_this(), 22);
        tab->setName("tab");
        if (args_.windowCode != 2) {
            // A missing `isfirstpay` counts as 0. Goods priced 1000 with another value get no
            // badge, as their price does not match the discount price either.
            const bool hot = priceOf(goods) == kHotPrice && engine::wholeField<int>(goods, "isfirstpay").value_or(0) == 0;
            const char* badge = hot ? kHotBadge : priceOf(goods) == kDiscountPrice ? kDiscountBadge : nullptr;
            if (badge) {
                auto mark = addImage(badge, {kTabSize.width - 14, kTabSize.height - 10}, tab);
                mark->setName(hot ? "hot" : "discount");
            }
        }
        tabs_.push_back(tab);
    }
    // Opens the list scrolled towards the selected tab, by three rows at most.
    if (selected_ > 1 && count > kVisibleRows) {
        offsetRows_ = std::min(selected_, 3);
        const float top = kListSize.height - height;
        // `top` is the position that shows the first row and 0 the one that shows the last. Ten
        // rows with tab 2 selected give -240 + 112 = -128. Eight rows with tab 3 give -128 + 168 =
        // 40, which is held at 0 so that no gap opens below the last row.
        list_->setInnerContainerPosition({0, std::min(0.0f, top + offsetRows_ * kRowHeight)});
    }
    markTabs();
}

// Sets every tab, not just the new one, so the previously selected tab gets its plain look back.
void LayerPay::markTabs() {
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const bool on = static_cast<int>(i) + 1 == selected_;
        tabs_[i]->loadTextures(on ? kTabSelectedImage : kTabImage);
        tabs_[i]->setTitleColor(on ? kDarkRed : kWhite);
    }
}

// Turns a position from 1 into an array index; null stands for a position outside the list, and
// selectGoods and paymentSelect stop on it.
json LayerPay::goodsAt(int position) const {
    if (position < 1 || position > static_cast<int>(args_.goodsList.size())) return json();
    return args_.goodsList[position - 1];
}

// The old labels leave the panel first, or the new lines would be drawn over them.
void LayerPay::setGoodsContent(int position) {
    for (auto& line : detail_) line->removeFromParent();
    detail_.clear();
    const json goods = goodsAt(position);
    const float x = 220, top = panelSize().height - 120;
    detail_.push_back(addLabel(format1(kDetailFormat, engine::textField(goods, "goodsName2")), 24, {x, top}, kInk, {0, 0.5f}));
    detail_.push_back(addLabel(engine::textField(goods, "remarkDesc"), 20, {x, top - 36}, kInk, {0, 0.5f}));
    detail_.push_back(addLabel(engine::textField(goods, "remark"), 20, {x, top - 68}, kGrey, {0, 0.5f}));
}

void LayerPay::selectGoods(int position) {
    if (goodsAt(position).is_null()) return;
    // Set before markTabs, which compares each tab with it.
    selected_ = position;
    markTabs();
    setGoodsContent(position);
    paymentSelect(position);
}

// The channel switch comes first, and for method 5 the price decides as well: 600 is refused, 601
// and 30000 are shown, 30001 is refused.
bool LayerPay::methodShown(int method, long long price) {
    if (method < 1 || method > kMethods || !channelSwitchOn(kMethodTable[method - 1].flag)) return false;
    if (method == 5) return price > kPhoneBillAbove && price <= kPhoneBillUpTo;
    return true;
}

std::string LayerPay::methodTitle(int method) {
    return method >= 1 && method <= kMethods ? kMethodTable[method - 1].title : "";
}

// Fills rows from the left: place 1 is at 300, 180, place 3 at 620, 180, and place 4 starts the
// second row at 300, 100.
engine::Vec2 LayerPay::gridPlace(int k) const {
    const int column = (k - 1) % 3, row = (k - 1) / 3;
    return {300 + 160.0f * column, 180 - 80.0f * row};
}

// Clears the old buttons before the null check, so a position without goods leaves no button that
// would order the previous goods.
void LayerPay::paymentSelect(int position) {
    for (auto& button : methodButtons_) button->removeFromParent();
    methodButtons_.clear();
    shownMethods_.clear();
    const json goods = goodsAt(position);
    if (goods.is_null()) return;
    auto place = [&](int method, const std::string& image, const std::string& title, const std::string& name) {
        // The place follows from the buttons already made, so hidden methods leave no gap: with
        // just 1, 2 and 6 shown, method 6 takes place 3.
        const int k = static_cast<int>(methodButtons_.size()) + 1;
        // The button keeps its own copy of the goods, because the local one ends with this method.
        auto button = addButton(image, title, gridPlace(k), kMethodSize, [this, goods, method] { pay(goods, method); });
        button->setName(name);
        // A tab click during an unanswered order builds new buttons; without this they would be
        // pressable and allow a second order.
        button->setEnabled(!awaitingHost_);
        methodButtons_.push_back(button);
        shownMethods_.push_back(method);
    };
    // Any value other than "f", an empty one included, gives the single button, and the method
    // switches are not consulted.
    if (game.PayThird != "f") {
        place(1, kBuyNowImage, "立即购买", "buynow");
        return;
    }
    for (int method = 1; method <= kMethods; ++method)
        if (methodShown(method, priceOf(goods)))
            place(method, "texture/pay/pay_method_" + std::to_string(method) + ".png", methodTitle(method),
                  "method" + std::to_string(method));
}

std::vector<int> LayerPay::shownMethods() const { return shownMethods_; }

std::vector<std::string> LayerPay::detailLines() const {
    std::vector<std::string> out;
    for (const auto& line : detail_) out.push_back(line->string());
    return out;
}

// On Android the flag set here blocks further orders until hostAnswered(); on other platforms it
// stays false and the buttons remain enabled.
void LayerPay::pay(const json& goods, int method) {
    if (awaitingHost_) return;
    if (engine::Device::shared().isAndroid()) {
        // Before the order goes: a host may answer inside the call.
        awaitingHost_ = true;
        for (auto& button : methodButtons_) button->setEnabled(false);
    }
    json order = utils::payOrder(goods, args_.paySource);
    // Added here because payOrder gets no method; on iOS, IOSPayment::startPayment picks its route
    // by this number.
    order["code"] = method;
    utils::showPayPrompt(std::static_pointer_cast<engine::Node>(shared_from_this()), std::move(order), false);
    utils::behavior(utils::BEHAVIOR_SHOP, "goods" + engine::textField(goods, "goodsId"));
}

// Enables the buttons present now, which need not be those that pay() disabled if another tab was
// chosen meanwhile.
void LayerPay::hostAnswered() {
    awaitingHost_ = false;
    for (auto& button : methodButtons_) button->setEnabled(true);
}

void LayerPay::close() {
    // Keep the window alive through its own step.
    auto self = shared_from_this();
    // Runs while `payOther` is still set and the window still has its parent; both change just
    // after it.
    if (args_.closeStep) args_.closeStep();
    game.payOther = std::monostate{};
    removeFromParent();
}

// Both steps run again so that this class's text format and grid places apply. Each first removes
// what the base constructor made, so nothing shows twice.
LayerPay2::LayerPay2(PayWindowArgs args) : LayerPay(std::move(args), kPanel2, false) {
    // The base's content and button steps ran before this class existed.
    setGoodsContent(selectedPosition());
    paymentSelect(selectedPosition());
}

// Differs from the base by adding the price to the first line and by its place on the narrower
// panel. The kDetailFormat used here is this class's own, with two placeholders.
void LayerPay2::setGoodsContent(int position) {
    for (auto& line : detail_) line->removeFromParent();
    detail_.clear();
    const json goods = goodsAt(position);
    std::string first = kDetailFormat;
    // The name must go in first: its replacement uses up the first "%s", and the next search then
    // finds the one for the price.
    first.replace(first.find("%s"), 2, engine::textField(goods, "goodsName2"));
    first.replace(first.find("%s"), 2, pay::yuanText(priceOf(goods)));
    const float x = 40, top = panelSize().height - 90;
    detail_.push_back(addLabel(first, 24, {x, top}, kInk, {0, 0.5f}));
    detail_.push_back(addLabel(engine::textField(goods, "remarkDesc"), 20, {x, top - 36}, kInk, {0, 0.5f}));
    detail_.push_back(addLabel(engine::textField(goods, "remark"), 20, {x, top - 68}, kGrey, {0, 0.5f}));
}

// Same order of filling as in the base, moved for the smaller panel: place 5 is column 1 of row 1,
// at 290, 64.
engine::Vec2 LayerPay2::gridPlace(int k) const {
    const int column = (k - 1) % 3, row = (k - 1) / 3;
    return {130 + 160.0f * column, 140 - 76.0f * row};
}
