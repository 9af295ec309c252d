/*
 * Asks a player who is about to go whether to stay, with wording that depends on where they are.
 * The constructor sizes the frame by source, then builds either the table text or the hall view
 * with its sign-in headline and up to two offers. Both views read condition_ and offer_, so these
 * must be set before building. Button and offer taps go through DialogFrame::act, and the sign-in
 * gold comes from the player and configuration data in the global game object.
 */
#include "dialog/LayerBackStay.h"

#include <algorithm>

#include "const.h"
#include "engine/CheckedMath.h"
#include "engine/Json.h"
#include "game.h"
#include "hall/LayerShop.h"
#include "MainLayer.h"
#include "utils/CompoundLabel.h"
#include "utils/PlayerValues.h"

namespace {

constexpr float kTitleSize = 28;
constexpr float kTextSize = 20;
constexpr float kHeadlineSize = 18;
constexpr float kCaptionSize = 18;
constexpr float kTitleDrop = 19;  // title centre below the box's upper edge
constexpr float kFieldDrop = 36;  // text field's upper edge below the box's upper edge
constexpr engine::Color3B kTitleColor{120, 60, 20};
constexpr float kOfferSpread = 100;   // two offers: centres this far left and right of the middle
constexpr float kCaptionDrop = 62;    // caption centre below the offer centre
constexpr engine::Color3B kCaptionBlue{160, 220, 255};
constexpr engine::Color3B kWhite{255, 255, 255};
constexpr engine::Color3B kYellow{255, 230, 0};
constexpr engine::Color3B kRed{255, 40, 40};

// An absent count becomes empty text, not 0, so the sentence then shows no number.
std::string countText(const std::optional<std::int64_t>& n) { return n ? std::to_string(*n) : std::string(); }

}  // namespace

std::shared_ptr<LayerBackStay> LayerBackStay::create(int source, dialog::Step leaveStep, int condition,
                                                     std::optional<BackStayOffer> offer) {
    return std::make_shared<LayerBackStay>(source, std::move(leaveStep), condition, std::move(offer));
}

// A source that is neither kAtTable nor kInHall gets the table size and an empty box. An absent
// offer becomes a default one, so the builders read offer_ without a check.
LayerBackStay::LayerBackStay(int source, dialog::Step leaveStep, int condition, std::optional<BackStayOffer> offer)
    : DialogFrame(kDim, source == kInHall ? kHallBox : kTableBox),
      condition_(condition),
      leaveStep_(std::move(leaveStep)),
      offer_(offer.value_or(BackStayOffer{})) {
    if (source == kAtTable) buildTable();
    if (source == kInHall) buildHall();
}

std::string LayerBackStay::tableText(int condition, const BackStayOffer& offer) {
    const std::string games = countText(offer.jushu);
    const std::string reward = std::to_string(offer.taskId ? utils::taskVmById(*offer.taskId).value_or(0) : 0);
    switch (condition) {
        case 1: return "亲，再进行" + games + "局，即可到任务中心领取" + reward + "金币，您确定返回大厅吗？";
        case 2: return "亲，再获胜" + games + "局，即可到任务中心领取" + reward + "金币，您确定返回大厅吗？";
        case 3:
            // Matches this exact text; another form of zero falls through to the waiting sentence.
            if (offer.time == std::optional<std::string>("0秒钟"))
                return "亲，你已经可以领取在线奖励了,点击左下角的礼盒图标领取，您确定返回大厅吗？";
            return "亲，还有" + offer.time.value_or("") + "即可领取在线奖励，您确定返回大厅吗？";
        default: return "";
    }
}

// Adds the VIP bonus to the reward of the next sign-in day. With days at 3 it reads the fourth
// entry (index 3); from 6 on it stays at day 7, and a missing days counts as 0 and gives day 1.
std::int64_t LayerBackStay::tomorrowSignInGold() {
    const std::int64_t day = std::min<std::int64_t>(utils::wholeField(game.player, "days").value_or(0) + 1, 7);
    std::int64_t gold = kDefaultSignInGold;
    // Both branches yield an iterator of configBase, so one comparison with end() covers a missing
    // key and a configBase that is not an object.
    const auto rewards = game.configBase.is_object() ? game.configBase.find("loginRewards") : game.configBase.end();
    // A table shorter than day, or an entry that is not a number, keeps kDefaultSignInGold.
    if (rewards != game.configBase.end() && rewards->is_array() && day >= 1 &&
        day <= static_cast<std::int64_t>(rewards->size()) && (*rewards)[day - 1].is_number())
        gold = engine::wholeNumber((*rewards)[day - 1]).value_or(gold);
    const std::int64_t vipType = utils::wholeField(game.player, "vipType").value_or(0);
    // Capped while still 64 bits wide, so a huge vipType becomes kHighestVipLevel instead of being
    // cut by the cast.
    const int vip = static_cast<int>(std::min<std::int64_t>(vipType, kHighestVipLevel));
    const nlohmann::json vipGold = utils::obtainVIPConfig(vip, "logingivegold");
    return engine::saturatingAdd(gold, vipGold.is_number() ? engine::wholeNumber(vipGold).value_or(0) : 0);
}

void LayerBackStay::addTitle(engine::Size box) {
    const engine::Vec2 c = centre();
    auto title = addText(kTitle, kTitleSize, {box.width, 36}, {c.x, c.y + box.height / 2 - kTitleDrop});
    title->setColor(kTitleColor);
}

engine::Vec2 LayerBackStay::addField(engine::Size box, engine::Size fieldSize) {
    const engine::Vec2 c = centre();
    // Between the title and the button row.
    const engine::Vec2 at{c.x, c.y + box.height / 2 - kFieldDrop - fieldSize.height / 2};
    auto field = engine::Scale9Sprite::create(dialog::kTextBackground, {}, fieldSize);
    field->setContentSize(fieldSize);
    field->setAnchorPoint({0.5f, 0.5f});
    field->setPosition(at);
    addChild(field);
    return at;
}

// Stay closes the dialog; leave only runs the caller's step and does not call close() itself.
void LayerBackStay::addButtons(const std::string& leaveTitle, const std::string& stayTitle) {
    const engine::Vec2 c = centre();
    leave_ = addButton(dialog::kBlueButton, leaveTitle, BTN_BLUE_LAB, {c.x - dialog::kButtonSpread, buttonRowY()},
                       [this] {
                           if (leaveStep_) leaveStep_();
                       });
    stay_ = addButton(dialog::kOrangeButton, stayTitle, BTN_YELLOW_LAB, {c.x + dialog::kButtonSpread, buttonRowY()},
                      [this] { close(); });
}

void LayerBackStay::buildTable() {
    addTitle(kTableBox);
    const engine::Vec2 field = addField(kTableBox, kTableField);
    addText(tableText(condition_, offer_), kTextSize, kTableTextBounds, field);
    addButtons("返回大厅", "继续游戏");
}

void LayerBackStay::addOffer(const std::string& image, engine::Vec2 at, dialog::Step step, const std::string& before,
                             const std::string& highlighted, const std::string& after, engine::Color3B highlight) {
    // addButton() would force the picture to kButtonSize, so the button is built here and its tap
    // must call act() itself to keep the one-action rule.
    auto button = engine::Button::create(image);
    button->setPosition(at);
    button->setClickCallback([this, step = std::move(step)](engine::Widget&) {
        // Capturing step by reference works because act() runs the action before it returns.
        act([this, &step] {
            if (step) step();
            close();
        });
    });
    addChild(button, 1);
    offers_.push_back(button);

    utils::CompoundLabelParts parts;
    parts.longBeforeStr = before;
    parts.shortStr = highlighted;
    parts.longEndStr = after;
    parts.longColor = kCaptionBlue;
    parts.shortColor = highlight;
    parts.fontSize = kCaptionSize;
    auto caption = utils::compoundLabel(parts);
    // Shifted left by half its width to centre it: a caption 160 wide starts 80 left of the
    // offer's centre.
    caption.node->setPosition({at.x - caption.width / 2, at.y - kCaptionDrop});
    addChild(caption.node, 1);
}

void LayerBackStay::buildHall() {
    addTitle(kHallBox);
    const engine::Vec2 field = addField(kHallBox, kHallField);
    const engine::Vec2 c = centre();

    utils::CompoundLabelParts headline;
    headline.longBeforeStr = "明日可免费抽奖  签到可获得";
    headline.shortStr = std::to_string(tomorrowSignInGold());
    headline.longEndStr = "金币哦！";
    headline.shortColor = kYellow;
    headline.fontSize = kHeadlineSize;
    auto head = utils::compoundLabel(headline);
    head.node->setPosition({c.x - head.width / 2, field.y + kHallField.height / 2 - 22});
    addChild(head.node, 1);

    // Offers sit 10 above the field's middle, so the captions, 62 lower, land 52 below it.
    const engine::Vec2 offerAt{field.x, field.y + 10};
    const engine::Vec2 left{offerAt.x - kOfferSpread, offerAt.y};
    const engine::Vec2 right{offerAt.x + kOfferSpread, offerAt.y};
    const std::string tasks = countText(offer_.taskNum);
    const std::string activities = countText(offer_.activityNum);
    // Conditions 2 and 3 show two offers side by side, 1, 4 and 5 a single centred one; another
    // value leaves just the headline and the buttons.
    switch (condition_) {
        case 1:
            addOffer("texture/stay/stay_3.png", offerAt,
                     [] {
                         // The shop is created at the tap, not with the dialog, and addOffer()
                         // closes the dialog afterwards.
                         auto shop = LayerShop::create();
                         if (game.tipLayer) game.tipLayer->addChild(shop, kShopDepth);
                         if (game.curLayer) game.curLayer->layerview = shop;
                     },
                     "充值赢大奖，首充", "双倍", "", kRed);
            break;
        case 2:
            addOffer("texture/stay/stay_4.png", left, offer_.cb1, "还有", tasks + "个", "任务未完成", kWhite);
            addOffer("texture/stay/stay_2.png", right, offer_.cb2, "今天有", activities + "个", "活动正在进行", kWhite);
            break;
        case 3:
            addOffer("texture/stay/stay_1.png", left, offer_.cb1, "您还有未领取的任务奖励", "", "", kWhite);
            addOffer("texture/stay/stay_2.png", right, offer_.cb2, "今天有", activities + "个", "活动正在进行", kWhite);
            break;
        case 4:
            addOffer("texture/stay/stay_1.png", offerAt, offer_.cb1, "您还有未领取的任务奖励", "", "", kWhite);
            break;
        case 5:
            addOffer("texture/stay/stay_4.png", offerAt, offer_.cb1, "还有", tasks + "个", "任务未完成", kWhite);
            break;
        default:
            break;
    }
    addButtons("稍后再来", "再玩一回");
}
