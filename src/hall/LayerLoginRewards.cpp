/*
 * Builds the popup once in build() and then changes it in place as replies come in. A sign-in
 * reply leads through afterSignIn to the rising gold, the button swap and today's tick; a draw
 * reply leads through spinTo, spinEnded and showPrize, in that order. Replies update the player's
 * values in `game` first and then reach the popup through a weak pointer, so a closed popup loses
 * no winnings. inRolling_ refuses draws and closing during a spin, httpOk_ holds back a second
 * draw request while one is out, and closed_ tells late replies to leave the screen alone. free_
 * decides whether the draw area offers free or diamond draws.
 */
#include "hall/LayerLoginRewards.h"

#include <algorithm>
#include <random>

#include <engine/Actions.h>
#include <engine/CheckedMath.h>
#include <engine/Animation.h>
#include <engine/Audio.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "MainLayer.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/LayerShop.h"
#include "net/Net.h"
#include "pay/LayerPay.h"
#include "pay/PayOpeners.h"
#include "pay/LayerThirdDiamond.h"
#include "entertainment/FlashLight.h"
#include "entertainment/WheelTurn.h"
#include "entertainment/LayerRunner.h"
#include "utils/AccountHttp.h"
#include "utils/AwardView.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Sound.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr engine::Color4B kShade{0, 0, 0, 180};
constexpr engine::Size kContentBox{420, 288};
// Boxes are 96 wide, so a step of 102 leaves a gap of 6 between neighbours.
constexpr float kBoxStep = 102;
constexpr float kFrameInset = 12;  // the content box's left edge inside the frame's
// The plate is 420 wide at scale 0.75, so it reaches 157.5 to each side and its left edge lies at
// 52.5. In a 760 wide frame the content box ends at 52, so moving either one or enlarging the
// wheel makes them overlap.
constexpr float kWheelX = 210;     // the wheel's (and its draw buttons') middle: right of the box
constexpr int kScreenZ = 999;
constexpr const char* kMusic = "audio/game_back.mp3";

// A missing or unusable field reads as 0, so callers treat it as not signed in, no free draws, no
// diamonds or VIP level 0.
std::int64_t playerNumber(const char* field) { return utils::wholeField(game.player, field).value_or(0); }

void toast(const std::string& text) { utils::showToast(text); }
void toastKey(const char* key) { toast(std::string(Language::get(key))); }

std::shared_ptr<display::TTFLabel> label(const std::string& text, float size, engine::Vec2 at,
                                         engine::Color3B color = {255, 255, 255}) {
    display::LabelOptions options;
    options.color = color;
    auto l = display::newTTFLabel(text, size, options);
    l->setAnchorPoint({0.5f, 0.5f});
    l->setPosition(at);
    return l;
}

// The button keeps the tap function for its whole life. A tap that held a strong pointer to the
// popup would make a cycle, popup to button to popup, and the popup would never be freed; callers
// therefore pass weak pointers.
std::shared_ptr<engine::Button> button(const std::string& image, engine::Vec2 at, std::function<void()> tap,
                                       const std::string& title = "") {
    auto b = engine::Button::create(image);
    b->setPosition(at);
    if (!title.empty()) {
        b->setTitleText(title);
        b->setTitleFontSize(22);
    }
    b->setClickCallback([tap = std::move(tap)](engine::Widget&) { tap(); });
    return b;
}

// Row k + 1 of the VIP table is level k.
json vipRow(int level) {
    // A level outside the table gives an empty object rather than an error, so the field lookups
    // on the result end in their fallback of 0.
    if (!game.vip.is_array() || level < 0 || static_cast<std::size_t>(level) >= game.vip.size()) return json::object();
    return game.vip[static_cast<std::size_t>(level)];
}

// The level the offers talk about is the next one: vipType 3 gives 4. At the top it stays, so 12
// gives 12 and not 13.
int targetVip() { return static_cast<int>(std::min<std::int64_t>(playerNumber("vipType") + 1, LayerLoginRewards::kTopVip)); }

// The slot (1..12) a prize id has on the face in use; nothing for an id of another set.
std::optional<int> slotOf(int goodsId) {
    // Each face has its own run of twelve ids. With drawVersion 2, id 15 gives 15 - 12 = slot 3,
    // while id 5 gives -7 and is refused as belonging to another face.
    const int slot = goodsId - (game.drawVersion - 1) * utils::kWheelSlots;
    if (slot < 1 || slot > utils::kWheelSlots) return std::nullopt;
    return slot;
}

// Only a JSON integer counts as an id; text, a fraction or a missing value gives nothing, and the
// draw is then handled as one without a usable prize.
std::optional<int> wholeId(const json& value) {
    if (value.is_number_integer()) return value.get<int>();
    return std::nullopt;
}

}  // namespace

// Returns a reference to the one shared function, so assigning to it changes every later spin of
// every popup. The generator is static as well and is seeded once, on the first call.
std::function<int()>& LayerLoginRewards::randomStep() {
    static std::function<int()> step = [] {
        static std::mt19937 engine{std::random_device{}()};
        return std::uniform_int_distribution<int>(1, 10)(engine);
    };
    return step;
}

// 13 - slot is the same k that spinTo hands to wheelTurn, so slot 12 takes 6.65 seconds and slot 1
// takes 8.3. The two must be changed together.
double LayerLoginRewards::spinSeconds(int slot) { return 2 + 2 + 1 + 0.15 * (13 - slot) + 1.5; }

// build() cannot be called from the constructor: it uses weak_from_this(), which is empty until a
// shared_ptr owns the object.
std::shared_ptr<LayerLoginRewards> LayerLoginRewards::create(int days, dialog::Step onClose) {
    auto layer = std::make_shared<LayerLoginRewards>(days, std::move(onClose));
    layer->build();
    return layer;
}

// days_ keeps the number as given, while today_ is held to 0..7 because the eighth box is the
// shop: 9 becomes 7 and -1 becomes 0. With 0 no box counts as reached.
LayerLoginRewards::LayerLoginRewards(int days, dialog::Step onClose)
    : engine::LayerColor(kShade), days_(days), today_(std::clamp(days, 0, 7)), onClose_(std::move(onClose)) {
    // A copy for display that freeDraw counts down beside the player's own number; zero or less
    // means diamond mode.
    free_ = static_cast<int>(playerNumber("lotterydrownum"));
}

// The order of the steps matters: buildDrawArea() needs content_, and startIdleLight() needs both
// wheel_ and the sprite frames that buildWheel() loads.
void LayerLoginRewards::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    // Modal: every touch that reaches the popup stops here.
    swallow_ = engine::TouchListener::create();
    swallow_->swallow = true;
    addTouchListener(swallow_);

    auto content = engine::Node::create();
    content->setPosition({screen.width / 2, screen.height / 2});
    // Screens narrower than 800 shrink the whole popup, for example to 0.8 at 640. Wider ones
    // leave it at its natural size.
    if (screen.width / 800 < 1) content->setScale(screen.width / 800);
    addChild(content);
    content_ = content;

    auto bg = engine::Sprite::create("texture/login/lr_dk.png", {760, 440});
    bg->setName("frame");
    content->addChild(bg);
    const engine::Size bgSize = bg->contentSize();
    const float half = bgSize.width / 2, top = bgSize.height / 2;
    auto title = engine::Sprite::create("texture/login/lr_title.png");
    title->setPosition({0, top});
    content->addChild(title, 2);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerLoginRewards>(weak.lock()); };
    auto close = button("texture/login/lr_close.png", {half - 10, top - 10}, [self] {
        if (auto s = self()) s->closeScreen();
    });
    close->setName("close");
    content->addChild(close, 3);

    // The content box on the left half, with the VIP line and its button at the top.
    // Inside the frame's rim, with the wheel beside it (a quarter of the frame in from each
    // side put the box 10 points past the frame's left edge and under the wheel's rim).
    const engine::Vec2 boxCentre{-half + kContentBox.width / 2 + kFrameInset, 20};
    auto box = engine::Scale9Sprite::create(dialog::kTextBackground, {20, 20, 20, 20}, kContentBox);
    box->setName("contentBox");
    box->setPosition(boxCentre);
    content->addChild(box);
    const float boxTop = boxCentre.y + kContentBox.height / 2;
    auto vip = label(vipLine(), 16, {boxCentre.x - 50, boxTop - 18}, {255, 230, 120});
    vip->setName("vipLine");
    content->addChild(vip, 2);
    vipBtn_ = button("texture/login/add_vip_btn.png", {boxCentre.x + kContentBox.width / 2 - 50, boxTop - 18}, [self] {
        if (auto s = self()) utils::vipPay(s, Constants::PAYSOURCE::SHOP_ADD_VIP);
    }, "升级VIP");
    content->addChild(vipBtn_, 2);
    // One and a half steps left of the centre puts the four columns at -153, -51, 51 and 153 from
    // it, so each row is centred in the content box.
    buildBoxes(*content, boxCentre.x - 1.5f * kBoxStep, boxTop - 85);

    buildWheel(*content, {kWheelX, 30});

    // Sign-in pair at one place, bottom left.
    const engine::Vec2 signAt{boxCentre.x, -top + 45};
    // Both buttons share one position and exactly one is visible: which one is chosen below from
    // `checkin`, and afterSignIn() swaps them.
    signBtn_ = button("texture/login/signin_btn.png", signAt, [self] {
        if (auto s = self()) s->signIn();
    }, "签到");
    signedBtn_ = button("texture/login/signin_ok_btn.png", signAt, [] { toastKey("LOGIN_REWARDS_OK"); }, "已签到");
    const bool signedIn = playerNumber("checkin") == 1;
    signBtn_->setVisible(!signedIn);
    signedBtn_->setVisible(signedIn);
    content->addChild(signBtn_, 2);
    content->addChild(signedBtn_, 2);

    buildDrawArea();
    startIdleLight();
}

// Fills bgs_ in day order, so box(i) can read entry i - 1. Four boxes go in a row: i = 5 gives
// column 0 of the second row. With today_ = 3 and no sign-in yet, boxes 1 to 3 look reached but
// only 1 and 2 are ticked; the third tick comes from markToday().
void LayerLoginRewards::buildBoxes(engine::Node& content, float left, float top) {
    const json rewards = game.configBase.is_object() ? game.configBase.value("loginRewards", json()) : json();
    const bool signedIn = playerNumber("checkin") == 1;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    for (int i = 1; i <= kBoxes; ++i) {
        const float x = left + kBoxStep * static_cast<float>((i - 1) % 4);
        const float y = top - kBoxStep * static_cast<float>((i - 1) / 4);
        const bool reached = i <= today_ && i < kBoxes;
        auto bg = engine::Sprite::create(std::string("texture/login/") + (reached ? "lr_bg2.png" : "lr_bg1.png"), {96, 96});
        bg->setPosition({x, y});
        bg->setName(reached ? "reached" : "ahead");
        content.addChild(bg, 1);
        bgs_.push_back(bg);
        const engine::Size size = bg->contentSize();
        if (i < kBoxes) {
            auto day = engine::Sprite::create("texture/login/day_" + std::to_string(i) + ".png");
            day->setPosition({size.width / 2, size.height - 18});
            day->setTag(kDayTag);
            bg->addChild(day);
            auto gold = engine::Sprite::create("texture/login/lr_gold.png");
            gold->setPosition({size.width / 2, size.height / 2});
            gold->setTag(kGoldTag);
            bg->addChild(gold);
            // A day the reward list does not cover shows no amount.
            const std::size_t at = static_cast<std::size_t>(i - 1);
            std::string amount;
            if (rewards.is_array() && at < rewards.size()) {
                // wholeNumberAs gives nothing for an entry that is not a usable whole number, and
                // the label then stays empty while the box keeps its layout.
                if (auto gold = engine::wholeNumberAs<long long>(rewards[at])) amount = "+" + std::to_string(*gold);
            }
            auto text = label(amount, 18, {size.width / 2, 14}, {255, 236, 140});
            text->setTag(kAmountTag);
            bg->addChild(text);
            // Earlier days count as taken; today counts only after the sign-in, so the player can
            // see what is still to be claimed.
            if (i < today_ || (i == today_ && signedIn)) {
                auto tick = engine::Sprite::create("texture/login/lr_ok.png");
                tick->setPosition({size.width / 2, size.height / 2});
                tick->setName("tick");
                bg->addChild(tick, 5);
                dim(bg);
            }
        } else {
            auto picture = engine::Sprite::create("texture/login/day_8_1.png");
            picture->setPosition({size.width / 2, size.height - 18});
            bg->addChild(picture);
            // The shop goes on the shared tip layer and not inside this popup, so it does not
            // vanish when the popup closes. Without a tip layer the tap does nothing.
            shopBtn_ = button("texture/login/day_8_2.png", {size.width / 2, size.height / 2 - 8}, [weak] {
                if (!weak.lock() || !game.tipLayer) return;
                auto shop = LayerShop::create();
                game.tipLayer->addChild(shop, kScreenZ);
                if (game.curLayer) game.curLayer->layerview = shop;
            });
            bg->addChild(shopBtn_);
        }
    }
}

// The three tagged children are dimmed one by one. The tick carries none of these tags, so the
// loop passes it over and it stands out on the dimmed box.
void LayerLoginRewards::dim(const engine::NodePtr& box) {
    box->setOpacity(kDimmed);
    for (int tag : {kDayTag, kGoldTag, kAmountTag})
        if (auto child = box->getChildByTag(tag)) child->setOpacity(kDimmed);
}

// Reads the row of the next level; when the table lacks that row or its gold field, the line shows
// 0.
std::string LayerLoginRewards::vipLine() const {
    const int t = targetVip();
    const std::int64_t gold = engine::wholeField<long long>(vipRow(t), "logingivegold").value_or(0);
    return "升级到VIP" + std::to_string(t) + ",每日可多领取" + utils::transNumber(gold, 0) + "金币!";
}

// The pointer hangs on the holder and not on the wheel, so it stays still while the wheel turns
// beneath it. The spin light is a child of the wheel and turns along, hidden until spinTo() shows
// it. The plist must be loaded here because startIdleLight() looks up its frames by name.
void LayerLoginRewards::buildWheel(engine::Node& content, engine::Vec2 at) {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile("texture/luckdraw/chassis_apertures.plist");
    auto holder = engine::Node::create();
    holder->setPosition(at);
    holder->setScale(0.75f);
    content.addChild(holder, 2);
    auto wheel = engine::Node::create();
    wheel->setName("wheel");
    auto plate = engine::Sprite::create("texture/luckdraw/chassis_bg.png", {420, 420});
    wheel->addChild(plate);
    utils::initAwardView(wheel);
    spinLight_ = engine::Sprite::create("texture/luckdraw/chassis_aperture.png", {420, 420});
    spinLight_->setVisible(false);
    wheel->addChild(spinLight_, 5);
    holder->addChild(wheel);
    wheel_ = wheel;
    auto pointer = engine::Sprite::create("texture/luckdraw/pointer.png");
    pointer->setPosition({0, 20});
    holder->addChild(pointer, 10);
}

void LayerLoginRewards::startIdleLight() {
    // Does nothing while a light is already on the wheel, so repeated calls cannot stack several.
    // spinTo() removes the light, which lets spinEnded() make a new one here.
    if (idleLight_ && idleLight_->parent()) return;
    std::vector<std::string> names;
    char name[64];
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(name, sizeof name, kIdleFrame, i);
        names.emplace_back(name);
    }
    auto light = engine::Sprite::create("#" + names.front());
    light->setName("idleLight");
    auto animation = engine::Animation::createWithFrameNames(names, 0.15);
    light->runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
    wheel_->addChild(light, 4);
    idleLight_ = light;
}

// Replaces the whole area instead of editing it, so labels, button and tap action always match
// free_. It runs again when the number of free draws changes or the mode turns; drawBtn_ then
// points to a new button.
void LayerLoginRewards::buildDrawArea() {
    if (drawArea_) drawArea_->removeFromParent();
    auto area = engine::Node::create();
    // Repeats the frame size from build(), which has to change with it. The area lands at y =
    // -175, level with the sign-in buttons.
    const engine::Size bgSize{760, 440};
    area->setPosition({kWheelX, -bgSize.height / 2 + 45});
    content_->addChild(area, 3);
    drawArea_ = area;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerLoginRewards>(weak.lock()); };
    const int t = targetVip();
    if (free_ > 0) {
        area->addChild(label("当日免费抽奖次数:" + std::to_string(free_), 16, {-110, 12}));
        // The second line advertises the free draws of the next VIP level, not those the player
        // has now.
        const std::int64_t draws = engine::wholeField<long long>(vipRow(t), "raffleticketnum").value_or(0);
        area->addChild(label("VIP" + std::to_string(t) + ":免费" + std::to_string(draws) + "次", 16, {-110, -12}));
        drawBtn_ = button("texture/login/free_luckdraw_btn.png", {70, 0}, [self] {
            if (auto s = self()) s->freeDraw();
        }, "免费抽奖");
    } else {
        area->addChild(label("消耗钻石:" + std::to_string(kDrawPrice), 16, {-110, 0}));
        drawBtn_ = button("texture/login/free_luckdraw_btn.png", {70, 0}, [self] {
            if (auto s = self()) s->diamondDraw();
        }, "钻石抽奖");
    }
    area->addChild(drawBtn_);
}

// ---- sign-in ------------------------------------------------------------------------------

void LayerLoginRewards::signIn() {
    // `checkin` is read again at the tap, since the player's data may have changed after the popup
    // was built.
    if (playerNumber("checkin") == 1) {
        toastKey("LOGIN_REWARDS_OK");
        return;
    }
    std::weak_ptr<engine::Node> weak = weak_from_this();
    Net.reqSignIn([weak](int result, std::int64_t award) {
        // Any result other than 1 leaves the gold, the buttons and the boxes as they were, so the
        // player can tap again.
        if (result != 1) return;
        // The gold is the player's whether or not the popup is still open.
        game.player["vm"] = engine::saturatingAdd(utils::wholeField(game.player, "vm").value_or(0), award);
        utils::updateMyInfo();
        auto self = std::dynamic_pointer_cast<LayerLoginRewards>(weak.lock());
        if (!self || self->closed_) return;
        self->afterSignIn(award);
    });
}

void LayerLoginRewards::afterSignIn(std::int64_t award) {
    showGoldRise(award);
    signBtn_->setVisible(false);
    signedBtn_->setVisible(true);
    markToday();
}

void LayerLoginRewards::markToday() {
    // today_ = 0 has no box, so nothing is marked. The name "tick" keeps a box that is already
    // marked, here or in buildBoxes(), from getting a second tick.
    auto box = this->box(today_);
    if (!box || today_ >= kBoxes || box->getChildByName("tick")) return;
    const engine::Size size = box->contentSize();
    auto tick = engine::Sprite::create("texture/login/lr_ok.png");
    tick->setPosition({size.width / 2, size.height / 2});
    tick->setName("tick");
    box->addChild(tick, 5);
    dim(box);
}

// Runs on the popup itself and not on content_, so the shrinking for narrow screens does not
// apply. Positions count from the middle of the screen.
void LayerLoginRewards::showGoldRise(std::int64_t award) {
    const engine::Size screen = contentSize();
    const float cx = screen.width / 2, cy = screen.height / 2;
    auto group = engine::Node::create();
    group->setName("goldRise");
    // FadeOut below acts on the group alone; without cascading, the plus, digits and coin would
    // stay fully visible until they are removed.
    group->setCascadeOpacityEnabled(true);
    auto plus = engine::Sprite::create("texture/login/add.png", {30, 30});
    auto digits = engine::LabelAtlas::create(std::to_string(award), "texture/login/num.png", 28, 39, '0');
    auto coin = engine::Sprite::create("texture/login/gold.png", {40, 40});
    // Each digit is 28 wide, so the signs move out with the length: 500 gives 84, which puts the
    // plus at -62 and the coin at 66.
    const float digitsWidth = 28.0f * static_cast<float>(std::to_string(award).size());
    plus->setPosition({-digitsWidth / 2 - 20, 0});
    digits->setAnchorPoint({0.5f, 0.5f});
    coin->setPosition({digitsWidth / 2 + 24, 0});
    group->addChild(plus);
    group->addChild(digits);
    group->addChild(coin);
    group->setPosition({cx, cy - 80});
    addChild(group, 50);
    utils::playSound("audio/sound_jinbi.mp3");
    // Waits 0.4 seconds, rises for 1.2, then rises on while fading for 0.4. The group removes
    // itself at the end, after 2 seconds in all.
    group->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.4), engine::MoveTo::create(1.2, {cx, cy + 60}),
         engine::Spawn::create({engine::MoveTo::create(0.4, {cx, cy + 120}), engine::FadeOut::create(0.4)}),
         engine::RemoveSelf::create()}));
}

// ---- draws --------------------------------------------------------------------------------

void LayerLoginRewards::freeDraw() {
    // A tap during a spin gets a message, while a tap during a pending request is dropped
    // silently.
    if (inRolling_) {
        toastKey("LUCKDRAW_RUN");
        return;
    }
    if (httpOk_) return;
    // True means a request is on its way, not that one succeeded. Free and diamond draws share it,
    // so only one of either kind can be out at a time.
    httpOk_ = true;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::bullwheel(1, 1, [weak](const std::optional<json>& result) {
        auto self = std::dynamic_pointer_cast<LayerLoginRewards>(weak.lock());
        // Cleared before the result is looked at, so a failed request does not block further
        // draws.
        if (self) self->httpOk_ = false;
        if (!result) return;
        utils::updateUserInfo(*result);
        // Kept at 0 or above, whatever the answer has just written into the player's data.
        game.player["lotterydrownum"] = std::max<std::int64_t>(playerNumber("lotterydrownum") - 1, 0);
        if (!self || self->closed_) return;
        --self->free_;
        const auto id = wholeId(result->value("goodsid", json()));
        if (self->free_ > 0) self->buildDrawArea();  // the new number; the mode turns when the spin ends
        if (id && slotOf(*id)) {
            self->spinTo(*id, Ending::Single, {});
        } else {
            ENGINE_LOG(Warn) << "sign-in wheel: a prize that is not on the wheel";
            // Normally spinEnded() turns the area to diamond mode after the last free draw. No
            // spin follows here, so it has to happen now, or the free button would remain with no
            // draws left.
            if (self->free_ <= 0) self->buildDrawArea();
        }
    });
}

// Runs the same guards as freeDraw(), plus a check of the balance. Too few diamonds lead to a
// message and, one second later, to the purchase screen, with no request sent.
void LayerLoginRewards::diamondDraw() {
    if (inRolling_) {
        toastKey("LUCKDRAW_RUN");
        return;
    }
    if (playerNumber("rm") < kDrawPrice) {
        toastKey("LUCKDRAW_RM_TIPS");
        std::weak_ptr<engine::Node> weak = weak_from_this();
        // The callback holds only a weak pointer, so a popup that is gone by then opens no
        // purchase screen.
        runAction(engine::Sequence::create({engine::DelayTime::create(kPayDelay), engine::CallFunc::create([weak] {
                                                if (auto s = std::dynamic_pointer_cast<LayerLoginRewards>(weak.lock()))
                                                    s->openDiamondPurchase();
                                            })}));
        return;
    }
    if (httpOk_) return;
    httpOk_ = true;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::diamonbullwheel([weak](const std::optional<json>& result) {
        auto self = std::dynamic_pointer_cast<LayerLoginRewards>(weak.lock());
        if (self) self->httpOk_ = false;
        if (!result) return;
        // Comes before the check for a closed popup, because the draw has already been made and
        // its result belongs to the player either way.
        utils::bullwellUpdateMyInfo(*result);
        if (!self || self->closed_) return;
        // Ten prizes of the face in use, or nothing is spun.
        std::vector<int> ids;
        const json list = result->value("goodsid", json());
        if (list.is_array())
            for (const json& v : list)
                if (auto id = wholeId(v); id && slotOf(*id)) ids.push_back(*id);
        // Both sizes are checked: a list of eleven with ten good ids fails on the first, and a
        // list of ten with one foreign id fails on the second.
        if (!list.is_array() || list.size() != 10 || ids.size() != 10) {
            ENGINE_LOG(Warn) << "sign-in wheel: a diamond draw without ten prizes of the wheel";
            return;
        }
        // The wheel stops at the first prize only; all ten are passed on for the popup that
        // follows.
        self->spinTo(ids.front(), Ending::Ten, ids);
    });
}

void LayerLoginRewards::openDiamondPurchase() { pay::openDrawDiamondPay(); }

// ---- the wheel ----------------------------------------------------------------------------

void LayerLoginRewards::spinTo(int goodsId, Ending ending, std::vector<int> tenIds) {
    if (inRolling_) return;
    const auto slot = slotOf(goodsId);
    if (!slot) return;
    // Runs against the slot number: slot 1 gives 12 and slot 12 gives 1.
    const int k = 13 - *slot;
    // The clamp keeps a replaced randomStep() from handing wheelTurn a number outside 1..10.
    const int r = std::clamp(randomStep()(), 1, 10);
    engine::Audio::shared().stopMusic();
    // Stays set until showPrize(), beyond the end of the turning, so the popup cannot be closed or
    // a new draw started before the prize appears.
    inRolling_ = true;
    spinLight_->setVisible(true);
    if (idleLight_) {
        idleLight_->removeFromParent();
        idleLight_.reset();
    }
    utils::playSound("audio/bigwheel.mp3");
    wheel_->stopAllActions();
    // k comes from the slot alone and takes no account of where the last spin stopped, so every
    // spin has to start from the same angle.
    wheel_->setRotation(0);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerLoginRewards>(weak.lock()); };
    std::vector<engine::FiniteTimeActionPtr> steps = entertainment::wheelTurn(r, k);
    steps.push_back(engine::CallFunc::create([self] {
        if (auto s = self()) s->spinEnded();
    }));
    steps.push_back(engine::DelayTime::create(kPrizeDelay));
    // goodsId, ending and tenIds are captured by copy, since this runs seconds after spinTo() has
    // returned.
    steps.push_back(engine::CallFunc::create([self, goodsId, ending, tenIds] {
        if (auto s = self()) s->showPrize(goodsId, ending, tenIds);
    }));
    wheel_->runAction(engine::Sequence::create(std::move(steps)));
}

void LayerLoginRewards::spinEnded() {
    startIdleLight();
    spinLight_->setVisible(false);
    // The last free draw has been used, so the area now turns to diamonds. inRolling_ is still set
    // for another half second, and a tap on the new button gets only the message.
    if (free_ <= 0) buildDrawArea();
    // Ends the wheel sound, along with any other effect playing at that moment.
    engine::Audio::shared().stopAllEffects();
}

void LayerLoginRewards::showPrize(int goodsId, Ending ending, const std::vector<int>& tenIds) {
    inRolling_ = false;
    // Captures nothing of the popup, so it can be called whenever the prize view chooses. Music
    // that is already playing is not restarted, and a missing setting counts as on.
    auto musicBack = [] {
        if (!engine::Audio::shared().isMusicPlaying() && game.setting.value("enableBgMusic", true))
            engine::Audio::shared().playMusic(kMusic, true);
    };
    engine::NodePtr popup;
    if (ending == Ending::Single) {
        const json prizes = game.drawConfig;
        const std::string key = std::to_string(goodsId);
        // An id without an entry in the prize table gives an empty row, so the prize view is still
        // created.
        json row = prizes.is_object() && prizes.contains(key) ? prizes[key] : json::object();
        popup = SpriteFlashLight::create(row, 1, musicBack);
    } else {
        popup = LayerRunner::create(tenIds, musicBack);
    }
    addChild(popup, kPrizeZ);
}

// ---- closing ------------------------------------------------------------------------------

void LayerLoginRewards::closeScreen() {
    if (closed_) return;
    if (inRolling_) {
        toastKey("LUCKDRAW_RUN");
        return;
    }
    // Set before anything else so that a second close returns early and onClose_ runs at most
    // once.
    closed_ = true;
    utils::updateMyInfo();
    // Leaving the parent may drop the last owner; this pointer keeps the object alive until
    // onClose_ has been read and run.
    auto keep = shared_from_this();
    removeFromParent();
    if (onClose_) onClose_();
}

// Takes the same path as the close button, so the back key is refused during a spin too.
void LayerLoginRewards::onKeyPadClicked(engine::KeyEvent::Key key) {
    if (key == engine::KeyEvent::Key::Back) closeScreen();
}

// Registered on entering and removed in onExit(), so the popup receives the back key only while it
// is on stage.
void LayerLoginRewards::onEnter() {
    engine::LayerColor::onEnter();
    addBackListener(shared_from_this());
}

void LayerLoginRewards::onExit() {
    removeBackListener(this);
    engine::LayerColor::onExit();
}
