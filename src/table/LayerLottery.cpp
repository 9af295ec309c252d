/*
 * Shows a running card-type lottery and takes stakes on it. create() makes the panel and then
 * builds it; from then on a one-second interval runs updateTime(), which reads the period from
 * game.lotteryInfo and chooses between countdown, result and a fresh start. A type button leads to
 * setBtnState(), whose accepted bet is written to game first and then drawn by update() and
 * betInit(). A drawn type leads to onWinInfo(), and seenType_ remembers it so that later ticks do
 * not show it again. Delayed callbacks hold the panel weakly; the bet's answer and the pay offer
 * also check closed_.
 */
#include "table/LayerLottery.h"

#include <algorithm>

#include <engine/Actions.h>
#include <engine/Animation.h>
#include <engine/Director.h>
#include <engine/TouchDispatcher.h>

#include "Constants.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "table/LayerLotteryAnim.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/PurchaseEntry.h"
#include "utils/Toast.h"

namespace {

using json = nlohmann::json;

constexpr engine::Color3B kWhite{255, 255, 255}, kYellow{255, 230, 0};
constexpr engine::Size kPanelSize{640, 400};
constexpr engine::Size kCardSize{70, 96};
constexpr engine::Size kTypeButtonSize{86, 56};
constexpr float kButtonGap = 92, kCardGap = 72;
constexpr int kPayShowType = 3;
constexpr const char* kLotteryAtlas = "texture/lottery/animlotterys";
// Left to right: the card type of each button.
constexpr int kOrder[LayerLottery::kTypes] = {Constants::CARD_SERVER_TYPE::CT_BAO_ZI,  Constants::CARD_SERVER_TYPE::CT_SHUN_JIN,
                                              Constants::CARD_SERVER_TYPE::CT_JIN_HUA, Constants::CARD_SERVER_TYPE::CT_SHUN_ZI,
                                              Constants::CARD_SERVER_TYPE::CT_DOUBLE,  Constants::CARD_SERVER_TYPE::CT_SINGLE};

// Hands out a reference, so the fallback has to be static: a local empty object would be gone by
// the time the caller reads it. showCards() calls value() on the result, which needs an object.
const json& info() {
    static const json none = json::object();
    return game.lotteryInfo.is_object() ? game.lotteryInfo : none;
}
std::optional<std::int64_t> infoField(const char* name) { return utils::wholeField(info(), name); }
// Betting counts as open only when the period says so.
bool bettingOpen() { return infoField("status") == 1; }
// A drawn type 1..6, else 0.
int drawnType() {
    const std::int64_t t = infoField("cardtype").value_or(0);
    return t >= 1 && t <= LayerLottery::kTypes ? static_cast<int>(t) : 0;
}
// The writing counterpart of info(). Anything that is no object is replaced, because [] with a
// name throws on a json that is neither an object nor null.
json& lottery() {
    if (!game.lottery.is_object()) game.lottery = json::object();
    return game.lottery;
}
std::int64_t lotteryField(const char* name) { return utils::wholeField(game.lottery, name).value_or(0); }
std::int64_t myBets(int type) {
    // Reading with [] adds a null mybets when there is none, and the array test then gives 0. The
    // element is wrapped in a one-field object because wholeField() takes a record and a field
    // name.
    const json& all = lottery()["mybets"];
    if (!all.is_array() || type < 0 || static_cast<std::size_t>(type) >= all.size()) return 0;
    return utils::wholeField(json{{"n", all[static_cast<std::size_t>(type)]}}, "n").value_or(0);
}
void setMyBets(int type, std::int64_t count) {
    json& all = lottery()["mybets"];
    // The list is grown to the entries 0 to 6, so a card type is its own index and entry 0 belongs
    // to no button. A first bet on type 5 turns an empty list into 0,0,0,0,0,1,0. The type itself
    // is not checked here; callers pass 0 to 6.
    if (!all.is_array()) all = json::array();
    while (all.size() <= static_cast<std::size_t>(LayerLottery::kTypes)) all.push_back(0);
    all[static_cast<std::size_t>(type)] = count;
}

std::shared_ptr<engine::Label> text(engine::Node& parent, const std::string& s, float size, engine::Vec2 at,
                                    engine::Color3B colour = kWhite, engine::Vec2 anchor = {0, 0.5f}) {
    auto label = display::newTTFLabel(s, size, {.color = colour});
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    parent.addChild(label, 2);
    return label;
}

// A caption and its value just right of it.
std::shared_ptr<engine::Label> captioned(engine::Node& parent, const std::string& caption, const std::string& value,
                                         engine::Vec2 at, float size = 18, float valueSize = 24,
                                         std::shared_ptr<engine::Label>* captionOut = nullptr) {
    auto c = text(parent, caption, size, at);
    if (captionOut) *captionOut = c;
    // The value starts 4 points after the caption's measured width: with the caption at x 100 and
    // 108 wide, it begins at 212.
    return text(parent, value, valueSize, {at.x + c->contentSize().width + 4, at.y}, kYellow);
}

std::string cardFrame(std::int64_t byte) {
    const int value = utils::getCardValue(static_cast<int>(byte));
    const int colour = utils::getCardColor(static_cast<int>(byte));
    // The range is tested on the 64-bit number, since the cast to int above could turn a larger
    // one into a plausible card. Byte 0, which showCards() passes for a card it cannot read, gives
    // the back.
    if (byte <= 0 || byte > 0xFF || value < 1 || value > 13 || colour < 1 || colour > 4) return "card_back.png";
    return "card_" + std::to_string(colour) + "_" + std::to_string(value) + ".png";
}

}  // namespace

std::shared_ptr<LayerLottery> LayerLottery::create() {
    // build() cannot run in the constructor: weak_from_this() is empty until a shared_ptr owns the
    // panel, and the callbacks made there would find no panel.
    auto panel = std::make_shared<LayerLottery>();
    panel->build();
    return panel;
}

LayerLottery::LayerLottery() : engine::LayerColor({0, 0, 0, 120}) { setName("LayerLottery"); }

std::string LayerLottery::typeText(int cardType) {
    // Entry 0 is filler, so that the card type indexes the table directly.
    static constexpr const char* kTexts[kTypes + 1] = {"", "单牌", "对子", "顺子", "金花", "顺金", "豹子"};
    return cardType >= 1 && cardType <= kTypes ? kTexts[cardType] : "";
}

std::shared_ptr<engine::Button> LayerLottery::typeButton(int cardType) const {
    return cardType >= 1 && cardType <= kTypes ? buttons_[static_cast<std::size_t>(cardType)] : nullptr;
}

void LayerLottery::build() {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(std::string(kLotteryAtlas) + ".plist",
                                                                 std::string(kLotteryAtlas) + ".png");
    const engine::Size s = engine::Director::instance().visibleSize();
    setContentSize(s);
    const float cx = s.width / 2, cy = s.height / 2;
    // The listener has no handlers; it is there to take the touches, so that they do not go on to
    // the table under the panel.
    auto touch = engine::TouchListener::create();
    touch->swallow = true;
    touch->hitTest = false;
    addTouchListener(touch);

    auto bg = engine::Sprite::create("texture/lottery/lottery_bg.png", kPanelSize);
    bg->setPosition(cx, cy);
    addChild(bg);

    // The callbacks are stored in the panel's own children and therefore hold it weakly. A
    // shared_ptr in them would make the panel and its buttons keep each other alive.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<LayerLottery>(weak.lock()); };

    auto closeBtn = engine::Button::create("texture/common/windowClose.png");
    closeBtn->setName("lotteryClose");
    // A button whose image gives no size would have no area to press.
    if (closeBtn->contentSize().width <= 0) closeBtn->setContentSize({60, 60});
    closeBtn->setScale(0.8f);
    closeBtn->setPosition(cx + kPanelSize.width / 2 - 20, cy + kPanelSize.height / 2 - 20);
    closeBtn->setClickCallback([self](engine::Widget&) {
        // p keeps the panel alive until close() has returned, although close() takes it off its
        // parent.
        if (auto p = self()) {
            utils::updateMyInfo();
            p->close();
        }
    });
    addChild(closeBtn, 3);

    const float left = cx - 290, right = cx + 30;
    typeLabel_ = captioned(*this, "中奖牌型：", "未开奖", {left, cy + 160});
    betsTotal_ = captioned(*this, "当前押注注数：", "0", {right, cy + 160});
    captioned(*this, "累积奖金：", "0万", {left, cy + 122});
    // The caption is kept as well, because updateTime() rewords it and then moves the time after
    // it.
    time_ = captioned(*this, "押注倒计时：", "00:00", {right, cy + 122}, 18, 24, &timeCaption_);

    auto tray = engine::Sprite::create("texture/lottery/bottom_ui.png", {260, 120});
    tray->setPosition(cx - 140, cy + 40);
    addChild(tray, 1);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        cards_[i] = engine::Sprite::create("#card_back.png", kCardSize);
        cards_[i]->setScale(0.9f);
        // The middle card lies at cx - 140, its neighbours 72 points to the left and right.
        cards_[i]->setPosition(cx - 140 + (static_cast<float>(i) - 1) * kCardGap, cy + 40);
        // Kept in step with the sprite: showCards() compares this name to skip a card that already
        // shows the right frame.
        cardFrames_[i] = "card_back.png";
        addChild(cards_[i], 2);
    }
    auto note = display::newTTFLabel("关闭界面不影响抽中奖！无人中奖时奖池自动累积至下轮！", 16,
                                     {.color = kWhite, .dimensions = {170, 80}});
    note->setAnchorPoint({0.5f, 0.5f});
    note->setPosition(cx + 170, cy + 40);
    addChild(note, 2);

    pot_ = captioned(*this, "总奖池：", "0", {cx - 110, cy - 30}, 28, 28);
    // onWinInfo() moves the explanation 50 points right of this place and cleanLayer() puts it
    // back.
    explainHome_ = {cx, cy - 68};
    explain_ = text(*this, kFirstExplain, 18, explainHome_, kYellow, {0.5f, 0.5f});
    result_ = text(*this, "中奖注数：0", 18, {cx, cy - 94}, kWhite, {0.5f, 0.5f});
    result_->setVisible(false);

    for (int k = 0; k < kTypes; ++k) {
        // k is the place from left to right, type the card type. buttons_ is indexed by type, so
        // its slot 0 stays null.
        const int type = kOrder[k];
        auto b = engine::Button::create("texture/lottery/btn_0.png", "texture/lottery/btn_1.png",
                                        "texture/lottery/btn_2.png");
        b->setName("lotteryType" + std::to_string(type));
        if (b->contentSize().width <= 0) b->setContentSize(kTypeButtonSize);
        b->setTitleText(typeText(type));
        b->setTitleFontSize(28);
        // Subtracting 2.5 centres the six buttons: the first lies 230 points left of the middle
        // (-2.5 * 92), the last 230 points right of it.
        b->setPosition(cx + (static_cast<float>(k) - 2.5f) * kButtonGap, cy - 145);
        b->setClickCallback([self, type](engine::Widget&) {
            if (auto p = self()) p->setBtnState(type);
        });
        addChild(b, 2);
        buttons_[static_cast<std::size_t>(type)] = b;
    }

    // Catches up with what happened before the panel was opened: the player's bets, then a result
    // already drawn. onWinInfo() does not set seenType_ itself, so it is set here; otherwise
    // updateTime() below could show the same result a second time.
    if (lotteryField("mybet") != 0) betInit();
    if (drawnType() > 0) {
        onWinInfo();
        seenType_ = drawnType();
    }
    update();
    // Called once right away, so the panel does not wait a second with its initial texts.
    updateTime();
    NodeEx::setInterval(
        *this,
        [self] {
            if (auto p = self()) p->updateTime();
        },
        1);
}

void LayerLottery::close() {
    // Set before the removal, because a shared_ptr elsewhere may keep the panel alive. A late bet
    // answer or pay offer then leaves the views alone.
    closed_ = true;
    removeFromParent();
}

void LayerLottery::setBtnState(int cardType) {
    // A press while a bet is unanswered is ignored without a message, since the gold test below
    // reads figures which that answer may change.
    if (cardType < 1 || cardType > kTypes || betting_) return;
    if (!bettingOpen()) {
        utils::showToast(kClosedText);
        return;
    }
    const std::int64_t gold = utils::wholeField(game.player, "vm").value_or(0);
    // Two limits: at least 40000 gold, and enough gold for the stakes counted in mybet plus this
    // one. With mybet 2 and 59999 gold, 3 * 20000 is more than the player has and the pay offer
    // comes; with 60000 the bet goes out.
    if (gold < kGoldFloor || (lotteryField("mybet") + 1) * kStake > gold) {
        payOther();
        return;
    }
    lottery()["Pressure"] = true;
    betting_ = true;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // One bet at a time: its answer, or kBetWait without one, frees the buttons.
    NodeEx::setTimeout(
        *this,
        [weak] {
            auto p = std::static_pointer_cast<LayerLottery>(weak.lock());
            if (!p || !p->betting_) return;
            p->betting_ = false;
            Net.lotteryBetCb = nullptr;
            Net.updateUserGold();  // the server says what the gold is now
        },
        kBetWait);
    Net.betLotteryReq(cardType, [weak, cardType](int result) {
        auto p = std::static_pointer_cast<LayerLottery>(weak.lock());
        if (p) p->betting_ = false;
        // Only 1 counts as an accepted bet. From here the counts in game are raised even if the
        // panel is gone, because a panel opened later builds itself from them; only the drawing
        // needs a panel that is alive and open.
        if (result != 1) return;
        game.lotteryInfo["betsTotal"] = infoField("betsTotal").value_or(0) + 1;
        setMyBets(cardType, myBets(cardType) + 1);
        if (!p || p->closed_) return;
        // Both calls draw from game, so they come after the counts have been raised.
        p->update();
        p->betInit(cardType);
    });
}

void LayerLottery::payOther() {
    utils::showToast(kNoGoldText);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The delay leaves the toast alone on the screen for a moment before the pay window opens. A
    // panel closed meanwhile makes no offer.
    NodeEx::setTimeout(
        *this,
        [weak] {
            auto p = std::static_pointer_cast<LayerLottery>(weak.lock());
            if (!p || p->closed_) return;
            utils::PayRequest request;
            request.parent = p;
            request.level = game.tableLevel;
            request.displayKind = kPayShowType;
            request.source = std::string(Constants::PAYSOURCE::LOTTERY_LESS);
            utils::pay(request);
        },
        kPayDelay);
}

// Draws the player's bets on the buttons. While multiplebet is 0 only one type may be staked on,
// so buttons without a stake are disabled, except cardType, the one just bet on. Without an
// argument the comparison with the empty optional is true for each button and the counts alone
// decide: with 2 stakes on type 4 and none elsewhere, types 1, 2, 3, 5 and 6 are disabled and type
// 4 gets a badge.
void LayerLottery::betInit(std::optional<int> cardType) {
    const bool oneType = game.multiplebet == 0;
    for (int i = 1; i <= kTypes; ++i) {
        auto& b = buttons_[static_cast<std::size_t>(i)];
        const std::int64_t count = myBets(i);
        if (i != cardType && count == 0 && oneType) b->setEnabled(false);
        // The old badge goes first, since this runs after each accepted bet and badges would pile
        // up. It goes before the test for 0, so a button without stakes loses its badge too.
        b->removeChildByName("betTimes");
        if (count == 0) continue;
        auto badge = engine::Sprite::create("texture/lottery/bet_times.png", {44, 24});
        badge->setName("betTimes");
        badge->setPosition(b->contentSize().width - 10, b->contentSize().height - 4);
        auto label = display::newTTFLabel(std::to_string(count) + "次", 18);
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(badge->contentSize().width / 2, badge->contentSize().height / 2);
        badge->addChild(label);
        b->addChild(badge, 5);
    }
    // The gold comes from mybet, one number kept apart from the per-type mybets list behind the
    // badges: a mybet of 3 reads as 60000.
    explain_->setString("您已押注，可重复押注，目前您已押注金币：" + std::to_string(lotteryField("mybet") * kStake));
}

void LayerLottery::playWinning(int cardType) {
    // Passing a type outside 1 to 6 clears the highlight: the old light goes, no button is found
    // and nothing new is made. A set highlight_ therefore means that a result is on show, which
    // cleanLayer() relies on.
    if (highlight_) highlight_->removeFromParent();
    highlight_ = nullptr;
    auto button = typeButton(cardType);
    if (!button) return;
    auto light = engine::Sprite::create("#anim_0.png", {100, 70});
    light->setName("lotteryHighlight");
    light->setPosition(button->position());
    // Three frames of a third of a second make a loop of one second. If none of the frames is
    // found, the light stays a still picture.
    auto animation = engine::Animation::createWithFrameNames({"anim_0.png", "anim_1.png", "anim_2.png"}, 1.0 / 3);
    if (!animation->frames().empty())
        light->runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
    addChild(light, 4);
    highlight_ = light;
}

void LayerLottery::showCards(bool faceUp) {
    const json cards = info().value("cards", json());
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        std::int64_t byte = 0;
        // A list shorter than three leaves byte at 0, and cardFrame() turns that into the back.
        if (faceUp && cards.is_array() && i < cards.size())
            byte = utils::wholeField(json{{"c", cards[i]}}, "c").value_or(0);
        const std::string frame = faceUp ? cardFrame(byte) : "card_back.png";
        if (frame == cardFrames_[i]) continue;
        // A changed card becomes a new sprite that takes over the place of the old one, so the
        // position is read before the old sprite is dropped.
        auto card = engine::Sprite::create("#" + frame, kCardSize);
        card->setScale(0.9f);
        card->setPosition(cards_[i]->position());
        cards_[i]->removeFromParent();
        addChild(card, 2);
        cards_[i] = card;
        cardFrames_[i] = frame;
    }
}

void LayerLottery::onWinInfo() {
    const int type = drawnType();
    result_->setString("中奖注数：" + std::to_string(lotteryField("prizeSum")));
    result_->setVisible(true);
    playWinning(type);
    typeLabel_->setString(type > 0 ? typeText(type) : "未开奖");
    showCards(type > 0);
    explain_->setPosition(explainHome_.x + 50, explainHome_.y);
    const std::int64_t won = lotteryField("lotteryOnwinGot");
    // No gold won covers a wrong bet as well as no bet at all; both get the same text.
    if (won <= 0) {
        explain_->setString(kLostText);
        return;
    }
    explain_->setString("恭喜你！你已经获得" + std::to_string(won) + "金币");
    // Depth 10 puts the celebration above the highlight (4) and the close button (3).
    addChild(LayerLotteryAnim::create(won), 10);
    // The win is used up here, so that a further run of onWinInfo(), as in a panel opened later,
    // does not start the celebration again.
    lottery()["lotteryOnwinGot"] = 0;
}

void LayerLottery::cleanLayer() {
    // Without a highlight there is no result to take down, so texts and cards stay as they are.
    if (!highlight_) return;
    highlight_->removeFromParent();
    highlight_ = nullptr;
    typeLabel_->setString("未开奖");
    showCards(false);
    explain_->setPosition(explainHome_);
    explain_->setString(kBackExplain);
    result_->setVisible(false);
}

// Opens the buttons that betInit() disabled and zeroes the counts in game, not just on the panel,
// so that a panel opened later starts without bets too. The loop covers the types 1 to 6; entry 0
// is cleared separately.
void LayerLottery::cleanBtn() {
    for (int i = 1; i <= kTypes; ++i) {
        auto& b = buttons_[static_cast<std::size_t>(i)];
        b->setEnabled(true);
        b->removeChildByName("betTimes");
        setMyBets(i, 0);
    }
    setMyBets(0, 0);
}

void LayerLottery::updateTime() {
    // Prints the time as game.lotteryInfo has it; nothing is counted down here. Without deltaTime
    // the whole panel stays as it is.
    const auto delta = infoField("deltaTime");
    if (!delta) return;
    if (!bettingOpen()) {
        timeCaption_->setString("下局开始时间：");
        // The time follows its caption, whose two wordings differ in length.
        if (time_) time_->setPositionX(timeCaption_->positionX() + timeCaption_->contentSize().width + 4);
        const int type = drawnType();
        // Betting is closed but nothing is drawn yet. seenType_ is left alone, so the result still
        // counts as new when it comes.
        if (type == 0) {
            typeLabel_->setString("正在派奖");
        } else {
            // An empty seenType_ differs from each type, so the first tick with a result shows it
            // and later ticks skip it. A second run would find lotteryOnwinGot at 0 and write the
            // losing text over the win.
            if (seenType_ != type) onWinInfo();
            seenType_ = type;
            typeLabel_->setString(typeText(type));
        }
    } else {
        typeLabel_->setString("未开奖");
        timeCaption_->setString("押注倒计时：");
        // The time follows its caption, whose two wordings differ in length.
        if (time_) time_->setPositionX(timeCaption_->positionX() + timeCaption_->contentSize().width + 4);
        // Set only after this panel has shown a result, so the wipe runs once when a new period
        // opens. Running it each second would erase the bets of that period.
        if (seenType_) {
            seenType_.reset();
            cleanLayer();
            cleanBtn();
        }
    }
    // A time that has already passed is shown as zero.
    time_->setString(utils::timeTranslate(std::max<std::int64_t>(0, *delta)));
    update();
}

void LayerLottery::update() {
    // betsTotal counts stakes and the pot is their worth in gold: 12 stakes make 240000. A missing
    // or negative count is drawn as 0.
    const std::int64_t total = std::max<std::int64_t>(0, infoField("betsTotal").value_or(0));
    betsTotal_->setString(std::to_string(total));
    pot_->setString(utils::thousands(total * kStake));
}
