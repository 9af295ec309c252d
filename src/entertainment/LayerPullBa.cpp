/*
 * Runs one screen of a card slot machine as a state machine driven by button presses, server
 * replies and timers. A start passes through onStart, startReq and onStartReply, then update_
 * polls the reels until all three rest and frees the controls. A swap goes through replaceReq and
 * onSwapReply back into that polling, and a collect through endReq and onEndReply. A hidden Start
 * button marks an open play, while startPending_, swapPending_ and isStop keep steps from
 * overlapping. Gold lives in the shared player record, where stakes and swaps are deducted locally
 * until a collect brings the server's figure.
 */
#include "entertainment/LayerPullBa.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <engine/Actions.h>
#include <engine/Audio.h>
#include <engine/CheckedMath.h>
#include <engine/Director.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "config_extend.h"
#include "entertainment/PullBaHelp.h"
#include "framework_extend/NodeEx.h"
#include "game.h"
#include "net/Net.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/PurchaseEntry.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr const char* kMachineImage = "texture/pullba/pullba_bg.png";
constexpr const char* kRingImage = "texture/pullba/pullba_ring.png";
constexpr const char* kWinMoneyImage = "texture/pullba/pullba_winmoney.png";
constexpr const char* kMarkerImage = "texture/pullba/pullba_marker.png";
constexpr double kLightStep = 0.25;
constexpr int kLightFrames = 4;
// Height above the screen centre shared by the lights, the card backs, the reels and the win
// effect, so these must move together.
constexpr float kReelY = 40;
constexpr float kReelDx = 120;
constexpr float kRowStep = 25;  // pay table rows, type 1 at the bottom
constexpr float kRowBottom = -100;

// The pattern must hold exactly one int conversion, because it goes to snprintf as it is. A path
// longer than 95 characters is cut instead of overrunning the buffer.
std::string image(const char* pattern, int n) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return buffer;
}

// Disabling also dims the button, so its state shows without a second picture. A null button is
// skipped, which lets callers run before the buttons exist.
void setOn(const std::shared_ptr<engine::Button>& button, bool on) {
    if (!button) return;
    button->setEnabled(on);
    button->setOpacity(on ? 255 : 180);
}

std::shared_ptr<engine::Button> makeButton(const std::string& picture) {
    auto button = engine::Button::create(picture);
    button->setPressedActionEnabled(false);
    return button;
}

}  // namespace

// Source 1 stands for gold below the minimum for playing, 2 for a stake that cannot be paid, and
// any other value gets the text for an unaffordable swap.
const char* LayerPullBa::offerText(int source) {
    switch (source) {
        case 1: return "资产超过4万金币，才可下注哦~ ";
        case 2: return "您当前的金币不够下注！";
        default: return "您当前的金币不够换牌！";
    }
}

LayerPullBa::LayerPullBa() : engine::LayerColor({0, 0, 0, 150}) {}

// Building is kept out of the constructor because build calls shared_from_this, which works only
// once a shared_ptr owns the layer.
std::shared_ptr<LayerPullBa> LayerPullBa::create() {
    auto layer = std::make_shared<LayerPullBa>();
    layer->build();
    return layer;
}

// Returns the member itself by reference, so callers can assign a new reel or reset the old one
// through it. Any number other than 1 or 2 reaches the third reel, so callers check the range
// first.
std::shared_ptr<SpritePullSlots>& LayerPullBa::reel(int n) {
    return n == 1 ? SpritePullSlots1 : n == 2 ? SpritePullSlots2 : SpritePullSlots3;
}

void LayerPullBa::build() {
    game.tableLevel.reset();
    const engine::Size size = engine::Director::instance().visibleSize();
    setContentSize(size);
    const float cx = size.width / 2, cy = size.height / 2;

    // Takes every touch that reaches it.
    auto catcher = engine::TouchListener::create();
    catcher->swallow = true;
    catcher->hitTest = false;
    addTouchListener(catcher);

    auto machine = engine::Sprite::create(kMachineImage);
    machine->setPosition({cx, cy});
    // Stretches the picture sideways only: a visible width of 1200 gives a factor of 1.5 while the
    // height keeps its size.
    machine->setScaleX(size.width / 800);
    addChild(machine, 0);

    pullBaBroad = WidgetBroadCast::create(WidgetBroadCast::Kind::SlotMachine);
    pullBaBroad->setPosition({cx, cy + 212});
    addChild(pullBaBroad, 5);

    lights = engine::Sprite::create(image("texture/pullba/pullba_light_%d.png", 1));
    lights->setPosition({cx, cy + kReelY});
    addChild(lights, 1);

    utils::getCardValueSprite(1, 1);  // loads the card atlas for the backs
    for (int n = 1; n <= 3; ++n) {
        auto back = engine::Sprite::create("#card_back.png");
        back->setScale(SpritePullSlots::cardScale);
        // n - 2 turns reels 1, 2 and 3 into -1, 0 and 1, so the backs sit 120 left of the centre,
        // on it and 120 right of it. onStartReply places the reels by the same formula, which
        // makes them cover the same spots.
        back->setPosition({cx + kReelDx * static_cast<float>(n - 2), cy + kReelY});
        addChild(back, 2);
        cardBacks[static_cast<std::size_t>(n - 1)] = back;
    }

    // The buttons are children of this layer and keep their callbacks, so a strong pointer in a
    // callback would form a cycle that keeps the layer alive. Locking the weak one also holds the
    // layer for the length of the call.
    std::weak_ptr<LayerPullBa> weak = std::static_pointer_cast<LayerPullBa>(shared_from_this());
    auto add = [&](const std::string& picture, engine::Vec2 at, void (LayerPullBa::*action)()) {
        auto button = makeButton(picture);
        button->setPosition(at);
        // The helper itself captures by reference because it is used only inside build, but this
        // callback outlives build and so copies both the weak pointer and the action.
        button->setClickCallback([weak, action](engine::Widget&) {
            if (auto self = weak.lock()) ((*self).*action)();
        });
        addChild(button, 4);
        return button;
    };
    closeBtn = add("texture/pullba/pullba_close.png", {size.width - 40, size.height - 40}, &LayerPullBa::exitLayer);
    shopBtn = add("texture/pullba/pullba_shop.png", {cx - 300, cy - 180}, &LayerPullBa::openShop);
    helpBtn = add("texture/pullba/pullba_help_btn.png", {cx + 300, cy - 180}, &LayerPullBa::openHelp);
    subBtn = add("texture/pullba/pullba_sub.png", {cx - 110, cy - 110}, &LayerPullBa::onStakeDown);
    addBtn = add("texture/pullba/pullba_add.png", {cx + 110, cy - 110}, &LayerPullBa::onStakeUp);
    maxBtn = add("texture/pullba/pullba_max.png", {cx + 200, cy - 110}, &LayerPullBa::onStakeMax);
    startBtn = add("texture/pullba/pullba_start.png", {cx, cy - 180}, &LayerPullBa::onStart);
    // Collect takes the same place as Start, and the two swap visibility as a play opens and
    // closes. It is built without the helper because endReq has a bool parameter, and a default
    // argument does not make it fit a pointer to a method without parameters.
    endBtn = makeButton("texture/pullba/pullba_end.png");
    endBtn->setPosition({cx, cy - 180});
    endBtn->setClickCallback([weak](engine::Widget&) {
        if (auto self = weak.lock()) self->endReq();
    });
    addChild(endBtn, 4);
    endBtn->setVisible(false);
    for (int n = 1; n <= 3; ++n) {
        auto swap = makeButton("texture/pullba/pullba_swap.png");
        swap->setPosition({cx + kReelDx * static_cast<float>(n - 2), cy - 60});
        swap->setClickCallback([weak, n](engine::Widget&) {
            if (auto self = weak.lock()) self->replaceReq(n);
        });
        addChild(swap, 4);
        swapBtns[static_cast<std::size_t>(n - 1)] = swap;
    }
    setSwapButtons(false);

    goldLabel = engine::Label::create("", "", 22);
    goldLabel->setAnchorPoint({0, 0.5f});
    goldLabel->setPosition({cx - 330, cy + 160});
    addChild(goldLabel, 4);
    stakeLabel = engine::Label::create(std::to_string(slotValue), "", 22);
    stakeLabel->setPosition({cx, cy - 110});
    addChild(stakeLabel, 4);
    promptLabel = engine::Label::create(std::string(Language::get("PULLBA_PROMPT_LABEL")), "", 18);
    promptLabel->setPosition({cx, cy - 140});
    addChild(promptLabel, 4);

    swapBadge = engine::Node::create();
    swapBadge->setPosition({cx + 200, cy - 60});
    swapBadge->setVisible(false);
    addChild(swapBadge, 4);
    colorBadge = engine::Node::create();
    colorBadge->setPosition({cx - 290, cy + 60});
    addChild(colorBadge, 4);
    resultMarker = engine::Sprite::create(kMarkerImage);
    resultMarker->setVisible(false);
    addChild(resultMarker, 4);
    update();
}

// --- gold and stake -------------------------------------------------------------------------

std::int64_t LayerPullBa::gold() const { return utils::ownGold().value_or(0); }

// A player record that is not an object is replaced by an empty one first, since indexing a JSON
// string, number or array by key throws. This changes the local copy only and sends nothing to the
// server.
void LayerPullBa::setGold(std::int64_t value) {
    if (!game.player.is_object()) game.player = json::object();
    game.player["vm"] = value;
}

void LayerPullBa::update() {
    if (goldLabel) goldLabel->setString(std::to_string(gold()));
}

// The Start button's visibility is the record of an open play: onStartReply hides it and
// onEndReply shows it again. A Start that is merely disabled, as during the wait for a reply, does
// not count as open.
bool LayerPullBa::playOpen() const { return startBtn && !startBtn->isVisible(); }

void LayerPullBa::onStakeUp() {
    // The clamp stops the stake at the limit: 190,000 goes to 200,000 and a further press leaves
    // it there.
    if (slotValue < slotMaxValue) slotValue = std::min(slotMaxValue, slotValue + slotDeltaValue);
    stakeLabel->setString(std::to_string(slotValue));
}

void LayerPullBa::onStakeDown() {
    if (slotValue > slotMinValue) slotValue = std::max(slotMinValue, slotValue - slotDeltaValue);
    stakeLabel->setString(std::to_string(slotValue));
}

void LayerPullBa::onStakeMax() {
    slotValue = slotMaxValue;
    stakeLabel->setString(std::to_string(slotValue));
}

void LayerPullBa::setStakeButtons(bool enabled) {
    setOn(addBtn, enabled);
    setOn(subBtn, enabled);
    setOn(maxBtn, enabled);
}

void LayerPullBa::setSwapButtons(bool enabled) {
    for (auto& swap : swapBtns) setOn(swap, enabled);
}

// --- top-up offer ---------------------------------------------------------------------------

int LayerPullBa::difference(std::int64_t stake, std::int64_t goldOnHand) {
    // The gold comes from the server: a figure far past any stake still ranks by its sign.
    const std::int64_t shortfall = engine::saturatingSub(stake, goldOnHand);
    // A stake of 200,000 with 120,000 in hand is 80,000 short and gives tier 2. A negative
    // shortfall, such as a stake of 10,000 with 30,000 in hand, falls into tier 1; onStart meets
    // that case when the gold is below the minimum for playing.
    if (shortfall < 60'000) return 1;
    if (shortfall <= 100'000) return 2;
    return 3;
}

// payShow is the lock that lets one offer run at a time. It is taken here and given back when the
// goods are missing, when the entry calls back, when no window stays open, or on the next call if
// the window has gone silently.
void LayerPullBa::payOther(int tier, int source) {
    // A window of an earlier offer that went without calling back (the lobby's back key
    // empties the popup layer) no longer holds the offer.
    if (payShow && offerWindow_.expired() && offerAsked_) payShow = false;
    if (payShow) return;
    payShow = true;
    // Marks the delay as still running. Without it the expired window pointer would look like an
    // offer that has ended, and a second press within the delay would start another one.
    offerAsked_ = false;
    utils::showToast(offerText(source));
    std::weak_ptr<LayerPullBa> weak = std::static_pointer_cast<LayerPullBa>(shared_from_this());
    scheduleOnce(
        [weak, tier] {
            auto self = weak.lock();
            if (!self) return;
            const json goods = utils::roomPay(tier);
            // The entry calls back only when its window closes or a direct order fails; when it
            // opens nothing the offer is over at once.
            if (goods.is_null()) {
                self->payShow = false;
                return;
            }
            auto clear = [weak] {
                if (auto s = weak.lock()) s->payShow = false;
            };
            // The window that the pay entry opens is found by comparing the popup layer's children
            // before and after the call. These raw pointers serve for comparison alone and are not
            // dereferenced, so a child that goes away during the call does no harm.
            std::vector<engine::Node*> before;
            if (game.tipLayer)
                for (const auto& child : game.tipLayer->children()) before.push_back(child.get());
            utils::PayRequest request;
            request.goods = goods;
            request.parent = self;
            request.displayKind = 3;
            request.closeStep = clear;
            request.source = std::string(Constants::PAYSOURCE::PULLBA_LESS);
            request.failStep = clear;
            utils::pay2(request);
            // Only a window that stays open holds the offer; a direct order, a refused second
            // order or no window at all ends it here.
            self->offerAsked_ = true;
            // Drops the window of an earlier offer, so that the expired test below speaks of this
            // offer alone.
            self->offerWindow_.reset();
            if (game.tipLayer)
                for (const auto& child : game.tipLayer->children())
                    if (std::find(before.begin(), before.end(), child.get()) == before.end()) self->offerWindow_ = child;
            if (self->offerWindow_.expired()) self->payShow = false;
        },
        kOfferDelay);
}

// --- start ----------------------------------------------------------------------------------

void LayerPullBa::onStart() {
    if (startPending_ || playOpen()) return;
    const std::int64_t g = gold();
    // Two separate conditions block a start: the stake must be covered, and the gold must reach
    // the minimum even for a smaller stake. With 20,000 in hand a stake of 10,000 is covered but
    // still refused.
    if (slotValue > g || g < startPullbaMinVm) {
        const int tier = difference(slotValue, g);
        // The minimum-gold text is used only for a small shortfall. With 30,000 in hand, a stake
        // of 50,000 is 20,000 short and gives tier 1 with source 1, while a stake of 200,000 is
        // 170,000 short and gives tier 3 with source 2.
        if (g < startPullbaMinVm && tier < 2)
            payOther(1, 1);
        else
            payOther(tier, 2);
        return;
    }
    setOn(closeBtn, false);
    setOn(startBtn, false);
    setOn(endBtn, false);
    setSwapButtons(false);
    setStakeButtons(false);
    startReq(slotValue);
}

void LayerPullBa::startReq(std::int64_t stake) {
    // Set before the outcome is known, so that leaving in the meantime, for instance after the
    // reply timer has freed Close, still makes exitLayer send a collect.
    game.pullBa = 1;
    removeEffect();
    removeReels();
    // The check may start before there are reels: update_ returns early while any is missing, so
    // it idles until the reply creates them.
    startCheck();
    startLights();
    NodeEx::setButtonDelayState(startBtn, false, BUTTON_NEXT_ENABLE_TIME2);
    hadAddCardType = false;
    std::weak_ptr<LayerPullBa> weak = std::static_pointer_cast<LayerPullBa>(shared_from_this());
    const bool sent = Net.reqPullbaBegin(
        [weak](int result, const json& record) {
            if (auto self = weak.lock()) self->onStartReply(result, record);
        },
        stake);
    // A request that could not be sent is handled as a refused one, which brings the controls back
    // through the same path. No reply is awaited then, so neither the pending flag nor the timer
    // is set.
    if (!sent) {
        onStartReply(0, json::object());
        return;
    }
    startPending_ = true;
    waitForReply(1);
}

void LayerPullBa::onStartReply(int result, const json& record) {
    startPending_ = false;
    // Calling value on something that is not an object throws, hence the guard. Once cards has
    // proved to be an array, the record is known to be an object and the later lookups need no
    // guard of their own.
    const json cards = record.is_object() ? record.value("cards", json()) : json();
    // Exactly three cards are required because the loop below indexes one for each reel. Anything
    // else puts the screen back to the state without a play and takes no gold.
    if (result != 1 || !cards.is_array() || cards.size() != 3) {
        game.pullBa = 0;
        stopLights();
        stopCheck();
        setOn(closeBtn, true);
        setOn(startBtn, true);
        setOn(endBtn, true);
        setStakeButtons(true);
        if (result == 1) Net.updateUserGold();  // accepted but unreadable: ask for the gold
        return;
    }
    // A play is open from here on, also when an end reply came in while this start waited.
    game.pullBa = 1;
    auto& audio = engine::Audio::shared();
    audio.stopMusic();
    audio.playEffect(kRunSound);
    showCardBacks(false);
    // The stake buttons stay off from the press of Start until the play is settled or refused, so
    // slotValue is still the amount that was sent.
    setGold(gold() - slotValue);
    update();
    const json type = record.value("cardtype", json());
    // Without an integer type the value stays empty, and update_ then frees the controls but shows
    // no result.
    curCardType = type.is_number_integer() ? std::optional<int>(type.get<int>()) : std::nullopt;
    const engine::Size size = engine::Director::instance().visibleSize();
    for (int n = 1; n <= 3; ++n) {
        const int card = cards[static_cast<std::size_t>(n - 1)].is_number_integer()
                             ? cards[static_cast<std::size_t>(n - 1)].get<int>()
                             : 0;
        auto slots = SpritePullSlots::create(utils::getCardColor(card), utils::getCardValue(card), n);
        slots->setPosition({size.width / 2 + kReelDx * static_cast<float>(n - 2), size.height / 2 + kReelY});
        addChild(slots, 3);
        reel(n) = slots;
    }
    slotLuckColor = record.value("slotLuckColor", 0);
    colorBadge->removeAllChildren();
    colorBadge->addChild(engine::Sprite::create(image("texture/pullba/pullba_color_%d.png", slotLuckColor)));
    // The reels start to roll in a loop of their own, after all three have been created and
    // placed.
    for (int n = 1; n <= 3; ++n) reel(n)->rollToTargetPosition();
    isStop = false;
    replaceTime = 3;
    showSwapBadge();
    endBtn->setVisible(true);
    startBtn->setVisible(false);
    // Does nothing when the timer from startReq is still running; otherwise it starts one, since
    // without it the controls would stay off after the reels stop.
    startCheck();
}

// --- check timer ----------------------------------------------------------------------------

void LayerPullBa::startCheck() {
    // A handle of 0 means no timer. Keeping a running one lets several steps ask for the check
    // without stacking two.
    if (checkTimer_) return;
    std::weak_ptr<LayerPullBa> weak = std::static_pointer_cast<LayerPullBa>(shared_from_this());
    checkTimer_ = schedule(
        [weak](double) {
            if (auto self = weak.lock()) self->update_();
        },
        Constants::ONLINE_UPDATE_TIME);
}

void LayerPullBa::stopCheck() {
    if (checkTimer_) unschedule(checkTimer_);
    checkTimer_ = 0;
}

// Polls instead of waiting for a signal from the reels. The step in which all three rest ends the
// polling and does the rest once, and the next start or swap begins it anew.
void LayerPullBa::update_() {
    if (!SpritePullSlots1 || !SpritePullSlots2 || !SpritePullSlots3) return;
    isStop = SpritePullSlots1->isInStopState() && SpritePullSlots2->isInStopState() && SpritePullSlots3->isInStopState();
    if (!isStop) return;
    stopCheck();
    // Swaps need one left, an open play and no swap in flight. The Start button is asked for its
    // visibility here, not for whether it is enabled.
    setSwapButtons(replaceTime > 0 && !startBtn->isVisible() && !swapPending_);
    setOn(closeBtn, true);
    setOn(startBtn, true);
    setOn(endBtn, true);
    auto& audio = engine::Audio::shared();
    audio.stopAllEffects();
    stopLights();
    // The background music was stopped for the rolling sound and comes back here. A missing
    // setting counts as switched on.
    if (!audio.isMusicPlaying() && game.setting.value("enableBgMusic", true)) audio.playMusic(kMusic, true);
    // The flag limits the result to one showing for each deal or swap; startReq, replaceReq and
    // endReq clear it.
    if (curCardType && !hadAddCardType) {
        hadAddCardType = true;
        addCardType(*curCardType);
    }
}

// --- lights ---------------------------------------------------------------------------------

void LayerPullBa::startLights() {
    // Stops an earlier timer first, because overwriting its handle would leave it running with no
    // way to cancel it.
    stopLights();
    std::weak_ptr<LayerPullBa> weak = std::static_pointer_cast<LayerPullBa>(shared_from_this());
    lightsTimer_ = schedule(
        [weak](double) {
            auto self = weak.lock();
            if (!self) return;
            // The frame runs from 0 to 3 and the pictures from 1 to 4, so after picture 4 the
            // frame wraps to 0 and picture 1 follows. At 0.25 seconds a step, one round takes a
            // second.
            self->lightFrame_ = (self->lightFrame_ + 1) % kLightFrames;
            auto sprite = std::dynamic_pointer_cast<engine::Sprite>(self->lights);
            if (sprite) sprite->setTexture(image("texture/pullba/pullba_light_%d.png", self->lightFrame_ + 1));
        },
        kLightStep);
}

void LayerPullBa::stopLights() {
    if (lightsTimer_) unschedule(lightsTimer_);
    lightsTimer_ = 0;
}

// --- result and win effect ------------------------------------------------------------------

void LayerPullBa::addCardType(int type) {
    if (type == 0) {
        utils::showToast(kSingleText);
        return;
    }
    // Only types 1 to 9 have a pay table row and a result picture. Other values pass without a
    // marker, an effect or a message.
    if (type < 1 || type > 9) return;
    const engine::Size size = engine::Director::instance().visibleSize();
    // Type 1 lands 100 below the screen centre and each further type 25 higher, so type 9 lands
    // 100 above it.
    resultMarker->setPosition({size.width / 2 + 230, size.height / 2 + kRowBottom + kRowStep * static_cast<float>(type - 1)});
    resultMarker->setVisible(true);
    addCardTypeEffect(type);
}

// The argument has two forms: an object with an "amount" shows the gold won, and a plain integer
// shows the picture of that card type. An effect that is still running is removed first, so two do
// not overlap.
void LayerPullBa::addCardTypeEffect(const json& typeOrAmount) {
    removeEffect();
    const engine::Size size = engine::Director::instance().visibleSize();
    auto effect = engine::Node::create();
    effect->setPosition({size.width / 2, size.height / 2 + kReelY});
    addChild(effect, 8);
    winEffect = effect;

    auto ring = engine::Sprite::create(kRingImage);
    ring->setScale(0.3f);
    effect->addChild(ring, 0);
    ring->runAction(engine::RepeatForever::create(engine::RotateBy::create(1, 180)));
    // Growing, holding and shrinking take 1, 2 and 1 seconds. The content below uses the same
    // times, so both shrink together before its last step removes the effect.
    ring->runAction(engine::Sequence::create({engine::ScaleTo::create(1, 1.3f), engine::DelayTime::create(2),
                                              engine::ScaleTo::create(1, 0.3f)}));

    engine::NodePtr content;
    if (typeOrAmount.is_object() && typeOrAmount.contains("amount")) {
        auto box = engine::Node::create();
        auto money = engine::Sprite::create(kWinMoneyImage);
        money->setPosition({-60, 0});
        box->addChild(money);
        auto amount = engine::Label::create(std::to_string(typeOrAmount["amount"].get<std::int64_t>()), "", 36);
        amount->setColor({255, 220, 0});
        amount->setAnchorPoint({0, 0.5f});
        amount->setPosition({0, 0});
        box->addChild(amount);
        content = box;
    } else {
        // The pictures are numbered against the types: type 1 loads number 09 and type 9 loads
        // number 01.
        content = engine::Sprite::create(image("texture/pullba/pullba_result_%02d.png", 10 - typeOrAmount.get<int>()));
    }
    content->setScale(0.3f);
    effect->addChild(content, 1);
    // The action hangs on a child of the effect, so a strong pointer to the effect would make it
    // keep itself alive.
    std::weak_ptr<engine::Node> weakEffect = effect;
    std::weak_ptr<LayerPullBa> weak = std::static_pointer_cast<LayerPullBa>(shared_from_this());
    content->runAction(engine::Sequence::create(
        {engine::ScaleTo::create(1, 1), engine::DelayTime::create(2), engine::ScaleTo::create(1, 0.3f),
         engine::CallFunc::create([weak, weakEffect] {
             auto self = weak.lock();
             auto node = weakEffect.lock();
             if (!self || !node) return;
             // The member is cleared only if it still names this effect, so a newer one that has
             // taken its place is kept.
             if (self->winEffect == node) self->winEffect.reset();
             node->removeFromParent();
         })}));
}

void LayerPullBa::removeEffect() {
    if (winEffect) winEffect->removeFromParent();
    winEffect.reset();
}

// Detaches the reels and also drops the layer's own pointers. The empty pointers are what make
// update_ wait during the next start.
void LayerPullBa::removeReels() {
    for (int n = 1; n <= 3; ++n) {
        if (reel(n)) reel(n)->removeFromParent();
        reel(n).reset();
    }
}

void LayerPullBa::showCardBacks(bool shown) {
    for (auto& back : cardBacks)
        if (back) back->setVisible(shown);
}

void LayerPullBa::showSwapBadge() {
    swapBadge->removeAllChildren();
    swapBadge->addChild(engine::Sprite::create(image("texture/pullba/pullba_times_%d.png", replaceTime)));
    swapBadge->setVisible(true);
}

// --- swap -----------------------------------------------------------------------------------

void LayerPullBa::replaceReq(int n) {
    // Besides an open play and a swap left, this needs resting reels and no swap in flight, so two
    // requests cannot overlap.
    if (n < 1 || n > 3 || !playOpen() || replaceTime <= 0 || swapPending_ || !isStop) return;
    // Multiplying before halving keeps the half stakes exact: for a stake of 30,000 the three
    // swaps cost 45,000, 30,000 and 15,000. The price falls because the number of swaps left is a
    // factor.
    const std::int64_t cost = slotValue * replaceTime / 2;
    if (cost > gold()) {
        payOther(difference(slotValue, gold()), 3);
        return;
    }
    removeEffect();
    setOn(closeBtn, false);
    setOn(startBtn, false);
    setOn(endBtn, false);
    setSwapButtons(false);
    resultMarker->setVisible(false);
    hadAddCardType = false;
    std::weak_ptr<LayerPullBa> weak = std::static_pointer_cast<LayerPullBa>(shared_from_this());
    // The count is fixed at sending, so the reply charges and counts down from the value the price
    // was based on, whatever replaceTime holds by then.
    const int before = replaceTime;
    const bool sent = Net.reqPullbaSwap(
        [weak, before](int result, const json& record) {
            if (auto self = weak.lock()) self->onSwapReply(before, result, record);
        },
        n);
    if (!sent) return;
    swapPending_ = true;
    waitForReply(2);
}

void LayerPullBa::onSwapReply(int before, int result, const json& record) {
    swapPending_ = false;
    const json index = record.is_object() ? record.value("index", json()) : json();
    const json card = record.is_object() ? record.value("card", json()) : json();
    // The index picks the reel to replace, and reel would take an index outside 1 to 3 for the
    // third one, so it is checked here.
    const bool readable = index.is_number_integer() && index.get<int>() >= 1 && index.get<int>() <= 3 &&
                          card.is_number_integer();
    if (result != 1 || !readable || !playOpen()) {
        // The play stays as it was.
        setOn(closeBtn, true);
        setOn(endBtn, true);
        setSwapButtons(replaceTime > 0 && playOpen());
        // The server accepted the swap but the reply could not be used, so the gold on hand is
        // asked for instead of being worked out locally.
        if (result == 1) Net.updateUserGold();
        return;
    }
    auto& audio = engine::Audio::shared();
    audio.stopMusic();
    startLights();
    audio.playEffect(kRunSound);
    // Same formula as in replaceReq, with the count from sending: a stake of 20,000 with 2 swaps
    // left takes 20,000.
    setGold(gold() - slotValue * before / 2);
    update();
    endBtn->setVisible(true);
    replaceTime = std::max(0, before - 1);
    showSwapBadge();
    const json type = record.value("cardtype", json());
    curCardType = type.is_number_integer() ? std::optional<int>(type.get<int>()) : std::nullopt;
    const int n = index.get<int>();
    // A reference to the member, so the assignment below puts the new reel where update_ and
    // removeReels look for it.
    auto& slot = reel(n);
    // Read before the old reel is removed, because the new one takes over its place.
    engine::Vec2 at = slot ? slot->position() : engine::Vec2{};
    if (slot) slot->removeFromParent();
    const int c = card.get<int>();
    slot = SpritePullSlots::create(utils::getCardColor(c), utils::getCardValue(c));
    slot->setPosition(at);
    addChild(slot, 3);
    slot->rollToTargetPosition();
    // One rolling reel is enough to make the machine busy again. The same polling then waits for
    // it, frees the controls and shows the new card type.
    isStop = false;
    startCheck();
}

// --- collect --------------------------------------------------------------------------------

void LayerPullBa::endReq(bool force) {
    if (!force && !playOpen()) return;
    if (!force && !isStop) {
        utils::showToast(kWaitRollText);
        return;
    }
    hadAddCardType = false;
    Net.reqPullbaEnd([weak = std::weak_ptr<LayerPullBa>(std::static_pointer_cast<LayerPullBa>(shared_from_this()))](
                         int result, const json& record) {
        if (result != 1) return;
        // The reply may come after the screen has closed. An open layer gets the full settlement,
        // while a closed or destroyed one has its buttons and labels left alone.
        if (auto self = weak.lock(); self && !self->closed_) {
            self->onEndReply(record);
            return;
        }
        // The machine is gone: only the gold and the player bar.
        const json vm = record.value("vm", json());
        if (vm.is_number_integer()) {
            if (!game.player.is_object()) game.player = json::object();
            game.player["vm"] = vm;
        }
        utils::updateMyInfo();
    });
    // A forced call on a closed layer still sends the request but leaves the nodes untouched.
    if (closed_) return;
    removeEffect();
    // The reels give way to the card backs at once, without waiting for the settlement. Start
    // stays hidden until onEndReply, so the play still counts as open.
    removeReels();
    NodeEx::setButtonDelayState(endBtn, false, 1);
    setSwapButtons(false);
    showCardBacks(true);
    replaceTime = 3;
    swapBadge->setVisible(false);
    resultMarker->setVisible(false);
}

// The server's total replaces the local figure, which ends any drift from the deductions made
// during the play. If the total is missing, the local figure stays.
void LayerPullBa::onEndReply(const json& record) {
    const json vm = record.value("vm", json());
    if (vm.is_number_integer()) setGold(vm.get<std::int64_t>());
    utils::updateMyInfo();
    const json win = record.value("winVm", json());
    // A missing or unreadable win counts as 0 and leads to the message for no prize.
    winVm = win.is_number_integer() ? win.get<std::int64_t>() : 0;
    game.pullBa = 0;
    startBtn->setVisible(true);
    setOn(closeBtn, true);
    setOn(startBtn, true);
    setOn(endBtn, true);
    setStakeButtons(true);
    endBtn->setVisible(false);
    update();
    if (winVm > 0) {
        addCardTypeEffect(json{{"amount", winVm}});
        NodeEx::setButtonDelayState(startBtn, false, BUTTON_NEXT_ENABLE_TIME2);
    } else {
        utils::showToast(kNoWinText);
        NodeEx::setButtonDelayState(startBtn, false, BUTTON_NEXT_ENABLE_TIME);
    }
}

// --- waiting for a reply --------------------------------------------------------------------

void LayerPullBa::waitForReply(int kind) {
    // Start and swap share one timer, so a new request replaces the wait of the previous one.
    if (replyTimer_) unschedule(replyTimer_);
    std::weak_ptr<LayerPullBa> weak = std::static_pointer_cast<LayerPullBa>(shared_from_this());
    replyTimer_ = scheduleOnce(
        [weak, kind] {
            auto self = weak.lock();
            if (!self) return;
            self->replyTimer_ = 0;
            // Kind 1 watches the start and any other kind the swap. A reply does not cancel the
            // timer; it clears the flag, and the timer then finds nothing to do.
            bool& waiting = kind == 1 ? self->startPending_ : self->swapPending_;
            if (!waiting) return;
            // No reply: the request is no longer in flight, the screen can be left again (with
            // a collect, as a play may be open on the server) and the server tells the gold.
            waiting = false;
            setOn(self->closeBtn, true);
            Net.updateUserGold();
        },
        kReplyWait);
}

// --- help, shop, leaving --------------------------------------------------------------------

void LayerPullBa::openHelp() { addChild(PullBaHelp::create(), 9); }

void LayerPullBa::openShop() {
    if (game.curLayer) game.curLayer->showShop();
}

void LayerPullBa::exitLayer() {
    if (closed_) return;
    if (game.pullBa == 1) endReq(true);
    // Set after the collect has gone out, so a reply that comes later stores the gold instead of
    // driving this screen. It also makes a second call return at once.
    closed_ = true;
    game.pullBa = 0;
    engine::Audio::shared().unloadEffect(kRunSound);
    removeEffect();
    removeReels();
    stopCheck();
    stopLights();
    if (game.curLayer) game.curLayer->pullBaClosed(*this);
    // Leaving the parent can drop the last owner of the layer, so this pointer keeps it alive
    // until the method returns.
    auto keep = shared_from_this();
    removeFromParent();
    utils::updateMyInfo();
}

// Also covers a layer that is taken off the scene without exitLayer. Stopping twice is harmless,
// because each stop sets its handle back to 0.
void LayerPullBa::onExit() {
    stopCheck();
    stopLights();
    engine::LayerColor::onExit();
}
