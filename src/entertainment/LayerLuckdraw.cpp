/*
 * Runs the lucky wheel screen: the free, gold and diamond draws, the spin to the prize and the
 * list of winners. A draw sends one request, guarded by httpOk_; its reply updates the balances in
 * game.player, then luckdraw spins the wheel, turnEnded restores lights and labels, and openPrize
 * shows the popup. inRolling_ holds from the start of the spin until the popup opens and blocks
 * new draws and closing. Reply callbacks hold the screen weakly, so a charge is booked even after
 * the screen has gone.
 */
#include "entertainment/LayerLuckdraw.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include <engine/Actions.h>
#include <engine/Animation.h>
#include <engine/Audio.h>
#include <engine/CheckedMath.h>
#include <engine/CheckBox.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "entertainment/FlashLight.h"
#include "entertainment/WheelTurn.h"
#include "entertainment/LayerLuckdrawHelp.h"
#include "entertainment/LayerLuckdrawRecord.h"
#include "entertainment/LayerRunner.h"
#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "pay/LayerPay.h"
#include "pay/PayOpeners.h"
#include "pay/LayerQuickPay.h"
#include "pay/LayerThirdDiamond.h"
#include "user/LayerUserInfo.h"
#include "utils/AccountHttp.h"
#include "utils/AwardView.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/PurchaseEntry.h"
#include "utils/Sound.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr engine::Color4B kShade{20, 10, 40, 255};
constexpr engine::Color3B kGoldInk{255, 210, 80};
constexpr engine::Color3B kCaptionInk{255, 240, 200};
constexpr float kWheelSize = 400;
constexpr float kAvatarWidth = 50;
constexpr const char* kRimFrame = "chassis_aperture_%d.png";
constexpr const char* kDiamondFrame = "diamond_light_%d.png";

// A missing or unreadable field counts as 0, so callers can compare and format the result without
// checking it.
std::int64_t playerNumber(const char* field) { return utils::wholeField(game.player, field).value_or(0); }

void toastKey(const char* key) { utils::showToast(std::string(Language::get(key))); }

std::shared_ptr<display::TTFLabel> label(const std::string& text, float size, engine::Vec2 at,
                                         engine::Color3B color = {255, 255, 255}, engine::Vec2 anchor = {0.5f, 0.5f}) {
    display::LabelOptions options;
    options.color = color;
    auto l = display::newTTFLabel(text, size, options);
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    return l;
}

std::shared_ptr<engine::Button> button(const std::string& image, engine::Vec2 at, const std::string& name,
                                       std::function<void()> tap) {
    auto b = engine::Button::create(image);
    b->setPosition(at);
    b->setName(name);
    // The widget argument is dropped, so a tap must find the screen through its captures. Those
    // should be weak, because the screen itself holds the button.
    b->setClickCallback([tap = std::move(tap)](engine::Widget&) { tap(); });
    return b;
}

// The slot (1..12) of a prize id on the face in use, when the prize has a record to show.
std::optional<int> slotOf(int prizeId) {
    // Each face of the wheel has its own block of ids: with 12 slots, drawVersion 2 covers 13 to
    // 24, and id 15 gives 15 - 12 = slot 3.
    const int slot = prizeId - (game.drawVersion - 1) * utils::kWheelSlots;
    if (slot < 1 || slot > utils::kWheelSlots) return std::nullopt;
    // The configuration is keyed by the id as text, the same key openPrize uses to fetch the
    // record.
    if (!game.drawConfig.is_object() || !game.drawConfig.contains(std::to_string(prizeId))) return std::nullopt;
    return slot;
}

// A prize id as the service sends it: a whole number, or a text holding one.
std::optional<int> prizeIdOf(const json& value) {
    const auto id = engine::wholeNumber(value);
    // Checked before the cast, since an id outside the int range would turn into a different
    // number.
    if (!id || *id < INT32_MIN || *id > INT32_MAX) return std::nullopt;
    return static_cast<int>(*id);
}

std::vector<std::string> frameNames(const char* pattern, int count) {
    std::vector<std::string> names;
    char name[64];
    for (int i = 1; i <= count; ++i) {
        // Numbering starts at 1, so kRimFrame with a count of 3 gives chassis_aperture_1.png to
        // chassis_aperture_3.png. A pattern that expands beyond 63 characters would be cut off.
        std::snprintf(name, sizeof name, pattern, i);
        names.emplace_back(name);
    }
    return names;
}

// Handed to both kinds of prize popup as their callback, because luckdraw stops the music for the
// spin. Music already playing is left alone, and a missing setting counts as switched on.
void musicBack() {
    if (!engine::Audio::shared().isMusicPlaying() && game.setting.value("enableBgMusic", true))
        engine::Audio::shared().playMusic(LayerLuckdraw::kMusic, true);
}

}  // namespace

// Returns a reference to the stored function, so the random source can be replaced, for example by
// one with a fixed result. The generator is seeded once, on the first call.
std::function<int()>& LayerLuckdraw::randomStep() {
    static std::function<int()> step = [] {
        static std::mt19937 engine{std::random_device{}()};
        return std::uniform_int_distribution<int>(1, 10)(engine);
    };
    return step;
}

// A slot is 30 degrees wide and a lower slot turns further: with r = 5, slot 12 gives 1815 degrees
// and slot 1 gives 2145. An r from 1 to 10 moves the resting point by at most 9 degrees, less than
// one slot.
double LayerLuckdraw::turnDegrees(int slot, int r) { return 720 + 600 + (265 + r) + 30 * (13 - slot) + 195; }
// The fixed phases add up to 6.5 s and each slot step adds 0.15 s, so slot 12 takes 6.65 s and
// slot 1 takes 8.3 s.
double LayerLuckdraw::turnSeconds(int slot) { return 2 + 2 + 1 + 0.15 * (13 - slot) + 1.5; }

std::string LayerLuckdraw::goldCaption(int multiple) {
    return "消耗金币" + std::to_string(multiple * kGoldStep) + "(" + std::to_string(multiple) + "倍)";
}

// Empty both for an id that cannot be read and for one without a slot on the face in use, so a
// returned id can be turned to.
std::optional<int> LayerLuckdraw::wonPrize(const json& reply) {
    if (!reply.is_object()) return std::nullopt;
    const auto id = prizeIdOf(reply.value("goodsid", json()));
    if (!id || !slotOf(*id)) return std::nullopt;
    return id;
}

std::optional<std::vector<int>> LayerLuckdraw::tenPrizes(const json& reply) {
    if (!reply.is_object()) return std::nullopt;
    const json list = reply.value("goodsid", json());
    // All or nothing: a list of nine, or one with a single unreadable id, is refused as a whole.
    if (!list.is_array() || list.size() != 10) return std::nullopt;
    std::vector<int> ids;
    for (const json& v : list) {
        const auto id = prizeIdOf(v);
        if (!id) return std::nullopt;
        ids.push_back(*id);
    }
    // Only the first id needs a slot, because the wheel turns to that one; the others just go on
    // to the popup.
    if (!slotOf(ids.front())) return std::nullopt;
    return ids;
}

LayerLuckdraw::WinnersBody LayerLuckdraw::readWinners(const std::string& body, json& decoded) {
    // Tested before parsing, since "-1" is valid JSON and would otherwise count as a decoded list.
    if (body == "-1") return WinnersBody::Unchanged;
    decoded = engine::readJson(body);
    if (decoded.is_discarded()) {
        // fetchWinners stores this value in game.luckdrawResponse, so a plain null is left there
        // instead of the parser's discarded marker.
        decoded = nullptr;
        return WinnersBody::Unreadable;
    }
    return WinnersBody::Decoded;
}

std::vector<LayerLuckdraw::WinnerRow> LayerLuckdraw::winnerRows(const json& list) {
    std::vector<WinnerRow> rows;
    if (!list.is_array()) return rows;
    for (const json& entry : list) {
        // Counts the rows kept, not the entries read, so a skipped entry does not use up a place.
        if (rows.size() == kWinnerRows) break;
        if (!entry.is_object()) continue;
        WinnerRow row;
        // A negative uid becomes 0, and openCard opens nothing for a uid below 1.
        row.uid = std::max<std::int64_t>(NetUserDetail::uidOf(entry.value("user_id", json())), 0);
        const json headerpic = entry.value("headerpic", json());
        // A text is kept as it is, a missing or null picture becomes "0", and any other value is
        // written out as text, so the number 3 becomes "3".
        row.avatar = headerpic.is_string() ? headerpic.get<std::string>() : headerpic.is_null() ? "0" : engine::jsonText(headerpic);
        const json nickname = entry.value("nickname", json());
        row.nickname = stringex::getShortName(nickname.is_string() ? nickname.get<std::string>() : std::string(), 7, 7);
        row.wingold = utils::thousands(utils::wholeField(entry, "wingold").value_or(0));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The order matters: build needs the shared_ptr for its weak references, and getLuckRank fills the
// winners_ node that build creates.
std::shared_ptr<LayerLuckdraw> LayerLuckdraw::create() {
    auto layer = std::make_shared<LayerLuckdraw>();
    layer->build();
    layer->getLuckRank();
    return layer;
}

LayerLuckdraw::LayerLuckdraw() : engine::LayerColor(kShade) {
    // Clamped to 0..INT32_MAX before the cast, so a negative count reads as no free draws and a
    // huge one does not wrap.
    free_ = static_cast<int>(std::clamp<std::int64_t>(playerNumber("lotterydrownum"), 0, INT32_MAX));
}

void LayerLuckdraw::onEnter() {
    engine::LayerColor::onEnter();
    addBackListener(shared_from_this());
}

void LayerLuckdraw::onExit() {
    // Mirrors onEnter in reverse order, so the Back listener is dropped before the base class
    // takes the layer off stage.
    removeBackListener(this);
    engine::LayerColor::onExit();
}

// ---- building ---------------------------------------------------------------------------------

void LayerLuckdraw::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    // Full screen: every touch that reaches the wheel stops here.
    swallow_ = engine::TouchListener::create();
    swallow_->swallow = true;
    addTouchListener(swallow_);

    auto bg = engine::Sprite::create("texture/luckdraw/luck_bg.png", screen);
    bg->setPosition({screen.width / 2, screen.height / 2});
    addChild(bg);
    // Both atlases must be in the frame cache before buildWheel and buildDrawArea, which create
    // sprites from their frame names.
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile("texture/luckdraw/chassis_apertures.plist");
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile("texture/luckdraw/diamond_lights.plist");

    buildTopBar(screen);
    buildWheel({screen.width / 2 - 150, screen.height / 2 - 32});
    buildWinners({screen.width / 2 + 215, screen.height / 2 + 60});
    buildDrawArea({screen.width / 2 + 215, 95});
    // Comes last because it writes to the balance labels without a null test, and buildTopBar has
    // to create them first.
    refreshLable();
}

void LayerLuckdraw::buildTopBar(engine::Size screen) {
    auto bar = engine::Sprite::create("texture/luckdraw/top_bar.png", {screen.width, 60});
    bar->setPosition({screen.width / 2, screen.height - 30});
    addChild(bar, 1);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Taps reach the screen through this weak reference, so its buttons do not keep it alive. The
    // cast is needed because the weak pointer is to a plain Node.
    auto self = [weak] { return std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock()); };
    const float y = screen.height - 30, mid = screen.width / 2;
    addChild(button("texture/luckdraw/btn_back.png", {45, y}, "back", [self] {
                 if (auto s = self()) s->closeScreen();
             }),
             2);
    // Holds the address of the member to fill, so one loop can create the three balance labels and
    // store each in its own field.
    struct Balance {
        const char* icon;
        float x;
        std::shared_ptr<engine::Label>* label;
    };
    const Balance balances[] = {{"texture/luckdraw/icon_gold.png", mid - 262, &goldLabel_},
                                {"texture/luckdraw/icon_diamond.png", mid - 60, &diamondLabel_},
                                {"texture/luckdraw/icon_ticket.png", mid + 110, &ticketLabel_}};
    for (const Balance& b : balances) {
        auto icon = engine::Sprite::create(b.icon, {34, 34});
        icon->setPosition({b.x, y});
        addChild(icon, 2);
        auto value = label("0", 20, {b.x + 22, y}, kGoldInk, {0, 0.5f});
        addChild(value, 2);
        *b.label = value;
    }
    goldLabel_->setName("gold");
    diamondLabel_->setName("diamonds");
    ticketLabel_->setName("tickets");
    addChild(button("texture/luckdraw/btn_topup.png", {mid - 95, y}, "topUp",
                    [self] {
                        auto s = self();
                        if (!s || !game.tipLayer) return;
                        // The payment layer hangs on game.tipLayer, not on this screen, and may
                        // outlive it; its callback therefore locks a weak pointer before updating
                        // the gold.
                        std::weak_ptr<LayerLuckdraw> w = s;
                        game.tipLayer->addChild(LayerQuickPay::create(std::string(Constants::PAYSOURCE::LUCK_DRAW),
                                                                      [w] {
                                                                          if (auto l = w.lock()) l->updateMyInfo();
                                                                      }),
                                                kTopUpZ);
                    }),
             2);
    addChild(button("texture/luckdraw/btn_help.png", {screen.width - 150, y}, "help",
                    [self] {
                        if (auto s = self()) s->addChild(LayerLuckdrawHelp::create(), kDialogZ);
                    }),
             2);
    auto records = button("texture/luckdraw/btn_record.png", {screen.width - 60, y}, "records", [self] {
        if (auto s = self()) s->addChild(LayerLuckdrawRecord::create(), kDialogZ);
    });
    records->setTitleText("中奖记录");
    records->setTitleFontSize(18);
    addChild(records, 2);
}

// The holder carries the position, the 0.9 scale and the pointer, while only the inner wheel node
// rotates. The pointer therefore stays still as the prizes and lights turn beneath it.
void LayerLuckdraw::buildWheel(engine::Vec2 at) {
    auto holder = engine::Node::create();
    holder->setPosition(at);
    holder->setScale(0.9f);
    addChild(holder, 1);
    auto wheel = engine::Node::create();
    wheel->setName("wheel");
    wheel->addChild(engine::Sprite::create("texture/luckdraw/chassis_bg.png", {kWheelSize, kWheelSize}));
    utils::initAwardView(wheel);
    glow_ = engine::Sprite::create("texture/luckdraw/chassis_aperture.png", {kWheelSize, kWheelSize});
    glow_->setName("glow");
    glow_->setVisible(false);
    wheel->addChild(glow_, 5);
    holder->addChild(wheel);
    // Set before startRimLight is called, which adds its sprite to wheel_.
    wheel_ = wheel;
    auto pointer = engine::Sprite::create("texture/luckdraw/pointer.png");
    pointer->setPosition({0, 20});
    holder->addChild(pointer, 10);
    startRimLight();
}

void LayerLuckdraw::startRimLight() {
    // A light that is still attached is kept, so repeated calls do not stack several. luckdraw
    // removes the light and clears the pointer, which lets turnEnded start a new one.
    if (rimLight_ && rimLight_->parent()) return;
    const auto names = frameNames(kRimFrame, 3);
    auto light = engine::Sprite::create("#" + names.front());
    light->setName("rimLight");
    light->runAction(engine::RepeatForever::create(engine::Animate::create(engine::Animation::createWithFrameNames(names, 0.15))));
    wheel_->addChild(light, 4);
    rimLight_ = light;
}

void LayerLuckdraw::buildDrawArea(engine::Vec2 at) {
    auto area = engine::Node::create();
    area->setPosition(at);
    addChild(area, 2);
    drawArea_ = area;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock()); };

    // The multiple picker, with its cover while free draws are left.
    picker_ = engine::CheckBoxGroup::create();
    picker_->setName("picker");
    for (int m : kMultiples) {
        auto box = engine::CheckBox::create("texture/luckdraw/multiple_off.png", "texture/luckdraw/multiple_on.png");
        box->setName("x" + std::to_string(m));
        box->addChild(label("x" + std::to_string(m), 18, {box->contentSize().width / 2, box->contentSize().height / 2}));
        picker_->addCheckBox(box);
    }
    picker_->setMargin({0, 6, 0, 6});
    // Selected before the callback is set: selectMultiple writes to goldCaption_, which is created
    // only further down.
    picker_->setSelectedIndex(0);
    picker_->setSelectionCallback([self](engine::CheckBoxGroup&, int selected, int) {
        // The group counts from 0 and selectMultiple from 1, so the first box is option 1.
        if (auto s = self()) s->selectMultiple(selected + 1);
    });
    const engine::Size pickerSize = picker_->contentSize();
    picker_->setPosition({-pickerSize.width / 2, 70});
    area->addChild(picker_);
    // Free draws are sent with multiple 1, so this invisible button lies over the picker, takes
    // the tap and explains why it is locked.
    cover_ = engine::Button::create("texture/common/transparent.png");
    cover_->setScale9Enabled(true);
    cover_->setContentSize(pickerSize);
    cover_->setName("pickerCover");
    // The picker is placed by its lower left corner and the cover by its centre. For a picker of
    // 240 by 40 that is (-120, 70) and (0, 90), the same rectangle.
    cover_->setPosition({0, 70 + pickerSize.height / 2});
    cover_->setClickCallback([](engine::Widget&) { utils::showToast(kPickerLockedText); });
    area->addChild(cover_, 1);

    freeBtn_ = button("texture/luckdraw/btn_free.png", {-80, 10}, "freeDraw", [self] {
        if (auto s = self()) s->freeDraw();
    });
    area->addChild(freeBtn_);
    // Stands in the same place as the free button; showDrawButtons makes just one of the two
    // visible.
    goldBtn_ = button("texture/luckdraw/btn_gold.png", {-80, 10}, "goldDraw", [self] {
        if (auto s = self()) s->goldDraw();
    });
    area->addChild(goldBtn_);
    // The caption ends where the count begins, whatever width the caption's font gives it.
    freeCaption_ = label(kFreeCaption, 16, {-16, -36}, kCaptionInk, {1, 0.5f});
    freeCaption_->setName("freeCaption");
    area->addChild(freeCaption_);
    freeCount_ = label(std::to_string(free_), 16, {-14, -36}, kGoldInk, {0, 0.5f});
    freeCount_->setName("freeCount");
    area->addChild(freeCount_);
    goldCaption_ = label(goldCaption(multipleNum_), 16, {-80, -36}, kCaptionInk);
    goldCaption_->setName("goldCaption");
    area->addChild(goldCaption_);

    // The diamond draw with its light playing underneath, a pause of 1 s between runs.
    const auto names = frameNames(kDiamondFrame, 8);
    auto light = engine::Sprite::create("#" + names.front());
    light->setName("diamondLight");
    light->setPosition({80, 10});
    light->runAction(engine::RepeatForever::create(engine::Sequence::create(
        {engine::Animate::create(engine::Animation::createWithFrameNames(names, 0.15)), engine::DelayTime::create(1)})));
    area->addChild(light);
    diamondBtn_ = button("texture/luckdraw/btn_diamond.png", {80, 10}, "diamondDraw", [self] {
        if (auto s = self()) s->diamondDraw();
    });
    area->addChild(diamondBtn_, 1);
    auto diamondCaption = label(kDiamondCaption, 16, {80, -36}, kCaptionInk);
    diamondCaption->setName("diamondCaption");
    area->addChild(diamondCaption);
    // Needs the buttons, captions, count and cover created above, since it sets the visibility of
    // them all.
    showDrawButtons();
}

// Decides by free_ alone, so free_ has to be updated before the call. With free draws left the
// picker cover is shown too, and without them the gold button and its price take over.
void LayerLuckdraw::showDrawButtons() {
    const bool free = free_ > 0;
    for (const auto& node : {std::static_pointer_cast<engine::Node>(freeBtn_), std::static_pointer_cast<engine::Node>(freeCaption_),
                             std::static_pointer_cast<engine::Node>(freeCount_), std::static_pointer_cast<engine::Node>(cover_)})
        node->setVisible(free);
    goldBtn_->setVisible(!free);
    goldCaption_->setVisible(!free);
    freeCount_->setString(std::to_string(free_));
}

void LayerLuckdraw::buildWinners(engine::Vec2 at) {
    auto panel = engine::Sprite::create("texture/luckdraw/rank_bg.png", {300, 250});
    panel->setPosition(at);
    addChild(panel, 1);
    // Kept apart from the panel image, so rankdata can clear all rows with removeAllChildren and
    // leave the background in place. The origin is the top left corner, so rows lie at negative y.
    auto winners = engine::Node::create();
    winners->setName("winners");
    winners->setPosition({at.x - 150, at.y + 125});  // the panel's top left corner
    addChild(winners, 2);
    winners_ = winners;
}

// ---- labels -------------------------------------------------------------------------------

void LayerLuckdraw::updateMyInfo() {
    // Updates the gold only; refreshLable covers all three balances. The quick payment callback
    // ends up here.
    if (goldLabel_) goldLabel_->setString(utils::thousands(playerNumber("vm")));
}

// Reads the balances afresh from game.player, so a caller must store new values there first.
void LayerLuckdraw::refreshLable() {
    goldLabel_->setString(utils::thousands(playerNumber("vm")));
    diamondLabel_->setString(utils::thousands(playerNumber("rm")));
    ticketLabel_->setString(utils::thousands(playerNumber("ticket")));
    utils::updateMyInfo();
}

void LayerLuckdraw::selectMultiple(int option) {
    if (option < 1 || option > 4) return;
    multipleNum_ = kMultiples[option - 1];
    // The index is set only when it differs. A choice made in the picker is therefore not set
    // again, and a callback caused by this line finds the index already matching and stops there.
    if (picker_ && picker_->selectedIndex() != option - 1) picker_->setSelectedIndex(option - 1);
    goldCaption_->setString(goldCaption(multipleNum_));
}

// ---- draws ----------------------------------------------------------------------------------

namespace {

// The failure of a draw: the player learns of it, and the wealth is asked for again since the
// service may have charged the draw. After the wheel has gone only the wealth is asked for.
std::function<void()> drawFailed(std::weak_ptr<engine::Node> wheel) {
    return [wheel] {
        if (!wheel.expired()) toastKey("HTTP_CONNECT_ERROR_NOTICE");
        Net.updateUserGold();
    };
}

}  // namespace

void LayerLuckdraw::freeDraw() {
    if (inRolling_) return toastKey("LUCKDRAW_RUN");
    // httpOk_ is true while a request is out, so a second tap before the result is dropped without
    // a message.
    if (httpOk_) return;
    httpOk_ = true;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::bullwheel(
        1, 1,
        [weak](const std::optional<json>& result) {
            auto self = std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock());
            // Cleared before the result is looked at, so an empty result frees the buttons as
            // well.
            if (self) self->httpOk_ = false;
            if (!result) return;
            utils::updateUserInfo(*result);
            // Booked before the test for the screen, because the draw has taken place whether or
            // not the wheel is still open. The count does not go below 0.
            game.player["lotterydrownum"] = std::max<std::int64_t>(playerNumber("lotterydrownum") - 1, 0);
            if (!self) return;
            self->free_ = static_cast<int>(std::min<std::int64_t>(playerNumber("lotterydrownum"), INT32_MAX));
            // Only the number changes here. The swap to the gold button is left to turnEnded, so
            // the buttons do not change while the wheel turns.
            self->freeCount_->setString(std::to_string(self->free_));
            // An unreadable prize is passed on as 0, which has no slot while drawVersion is 1 or
            // more; luckdraw then refreshes the labels and does not spin.
            self->luckdraw(wonPrize(*result).value_or(0), 1, false, {});
        },
        drawFailed(weak));
}

void LayerLuckdraw::goldDraw() {
    if (inRolling_) return toastKey("LUCKDRAW_RUN");
    const std::int64_t gold = playerNumber("vm");
    const std::int64_t cost = multipleNum_ * kGoldStep;
    if (gold < minvmToDraw) return afterGoldShortfall("LUCKDRAW_VM_TIPS");
    // The draw must leave at least kGoldLeft behind: if that were 1000 and the cost 2000, a
    // balance of 3000 would just do and 2999 would bring up the offer.
    if (gold - cost < kGoldLeft) return afterGoldShortfall("LUCKDRAW_NOENOUGH_VM_TIPS");
    if (httpOk_) return;
    httpOk_ = true;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Copied along with the cost, since the picker can still be changed while the request is out.
    // The charge and the popup keep the multiple that was sent.
    const int multiple = multipleNum_;
    utils::bullwheel(
        2, multiple,
        [weak, multiple, cost](const std::optional<json>& result) {
            auto self = std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock());
            if (self) self->httpOk_ = false;
            if (!result) return;
            // The cost is taken off locally before the reply is applied; the saturating addition
            // stops at the limit of the type instead of overflowing.
            game.player["vm"] = engine::saturatingAdd(playerNumber("vm"), -cost);
            // Shows the charge at once. What updateUserInfo then takes from the reply reaches
            // these labels only with the next refresh, normally in turnEnded, so the win is not
            // given away before the wheel stops.
            if (self) self->refreshLable();
            utils::updateUserInfo(*result);
            if (!self) return;
            self->luckdraw(wonPrize(*result).value_or(0), multiple, false, {});
        },
        drawFailed(weak));
}

// The message comes first and the purchase offer after kOfferDelay, so the player can read why it
// opens. The screen may close in between, hence the weak pointer.
void LayerLuckdraw::afterGoldShortfall(const char* key) {
    toastKey(key);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    scheduleOnce(
        [weak] {
            if (auto s = std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock())) s->offerGold();
        },
        kOfferDelay);
}

void LayerLuckdraw::offerGold() {
    // Worked out when the offer opens, from the multiple and the gold of that moment, which may
    // differ from those at the tap.
    const int tier = utils::luckdrawdifference(multipleNum_ * kGoldStep, playerNumber("vm"));
    utils::PayRequest request;
    request.goods = utils::roomPay(tier);
    request.parent = shared_from_this();
    request.displayKind = 3;
    request.source = std::string(Constants::PAYSOURCE::LUCK_DRAW_LESS);
    utils::pay2(request);
}

void LayerLuckdraw::diamondDraw() {
    if (inRolling_) return toastKey("LUCKDRAW_RUN");
    // A shortage ends here with a message and a delayed offer; no request is sent and httpOk_
    // stays untouched.
    if (playerNumber("rm") < kDiamondPrice) {
        toastKey("LUCKDRAW_RM_TIPS");
        std::weak_ptr<engine::Node> weak = weak_from_this();
        scheduleOnce(
            [weak] {
                if (auto s = std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock())) s->offerDiamonds();
            },
            kOfferDelay);
        return;
    }
    if (httpOk_) return;
    httpOk_ = true;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::diamonbullwheel(
        [weak](const std::optional<json>& result) {
            auto self = std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock());
            if (self) self->httpOk_ = false;
            if (!result) return;
            // Same order as in goldDraw: charge, refresh the labels, apply the reply. The charge
            // is booked even when the screen has gone.
            game.player["rm"] = engine::saturatingAdd(playerNumber("rm"), -kDiamondPrice);
            if (self) self->refreshLable();
            utils::bullwellUpdateMyInfo(*result);
            if (!self) return;
            const auto ids = tenPrizes(*result);
            // The diamonds are already booked at this point, so a malformed list skips the spin
            // but still brings the labels up to date.
            if (!ids) {
                ENGINE_LOG(Warn) << "lucky wheel: a diamond draw without ten prizes of the wheel";
                self->refreshLable();
                return;
            }
            // The wheel turns to the first of the ten prizes and the popup gets them all. The
            // multiple of 1 is only a filler, as openPrize ignores it for a diamond draw.
            self->luckdraw(ids->front(), 1, true, *ids);
        },
        drawFailed(weak));
}

void LayerLuckdraw::offerDiamonds() { pay::openDrawDiamondPay(); }

// ---- the turn -------------------------------------------------------------------------------

void LayerLuckdraw::luckdraw(int prizeId, int multiple, bool diamond, std::vector<int> tenIds) {
    const auto slot = slotOf(prizeId);
    if (inRolling_ || !slot) {
        // The balances are in; a prize the wheel does not show is not turned to a wrong slot.
        if (!slot) ENGINE_LOG(Warn) << "lucky wheel: prize " << prizeId << " is not on the wheel";
        refreshLable();
        // turnEnded will not run for this draw, so the buttons are switched here in case it used
        // up the last free one.
        if (free_ <= 0) showDrawButtons();
        return;
    }
    // The number of slot steps for the turn: slot 12 gives 1 and slot 1 gives 12, as in
    // turnDegrees.
    const int k = 13 - *slot;
    // Clamped because randomStep can be replaced by a function that returns a value outside 1..10.
    const int r = std::clamp(randomStep()(), 1, 10);
    engine::Audio::shared().stopMusic();
    picker_->setEnabled(false);
    // Set only after the early return above, because openPrize is what clears it; a refused draw
    // would otherwise lock the screen.
    inRolling_ = true;
    glow_->setVisible(true);
    // The glow replaces the rim light for the length of the spin. Resetting the pointer lets
    // startRimLight build a new light afterwards.
    if (rimLight_) {
        rimLight_->removeFromParent();
        rimLight_.reset();
    }
    utils::playSound(kSpinSound);
    wheel_->stopAllActions();
    // The total turn is worked out from an upright wheel, so the angle left by the last draw has
    // to go or the pointer would end at another slot.
    wheel_->setRotation(0);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock()); };
    std::vector<engine::FiniteTimeActionPtr> steps = entertainment::wheelTurn(r, k);
    // The wheel stops, turnEnded restores the screen, kPopupDelay passes and then the popup opens.
    // inRolling_ stays set through the pause, so no other draw can slip in before the prize is
    // shown.
    steps.push_back(engine::CallFunc::create([self] {
        if (auto s = self()) s->turnEnded();
    }));
    steps.push_back(engine::DelayTime::create(kPopupDelay));
    steps.push_back(engine::CallFunc::create([self, prizeId, multiple, diamond, tenIds] {
        if (auto s = self()) s->openPrize(prizeId, multiple, diamond, tenIds);
    }));
    wheel_->runAction(engine::Sequence::create(std::move(steps)));
}

void LayerLuckdraw::turnEnded() {
    glow_->setVisible(false);
    startRimLight();
    // The first point after a spin where the labels take in the prize that the reply has already
    // booked.
    refreshLable();
    if (free_ <= 0) showDrawButtons();
    // Cuts the spin sound before the popup opens, since the single-prize popup plays a sound of
    // its own.
    engine::Audio::shared().stopAllEffects();
}

void LayerLuckdraw::openPrize(int prizeId, int multiple, bool diamond, const std::vector<int>& tenIds) {
    // Ends the lock that luckdraw set; from here on draws and closing are accepted again.
    inRolling_ = false;
    engine::NodePtr popup;
    if (diamond) {
        popup = LayerRunner::create(tenIds, musicBack);
    } else {
        const std::string key = std::to_string(prizeId);
        // If the record has gone from the configuration since the spin began, an empty object is
        // passed, which the popup shows with the gold icon and no text.
        popup = SpriteFlashLight::create(game.drawConfig.contains(key) ? game.drawConfig[key] : json::object(), multiple,
                                         musicBack);
    }
    popup->setName("prizePopup");
    addChild(popup, kPopupZ);
    picker_->setEnabled(true);
}

// ---- leaving --------------------------------------------------------------------------------

void LayerLuckdraw::closeScreen() {
    // Closing is refused during a spin, as the prize popup is opened by an action of the wheel and
    // would be lost with it.
    if (inRolling_) return toastKey("LUCKDRAW_RUN");
    // Without a parent the screen has already been removed, so a second close does nothing.
    if (!parent()) return;
    utils::updateMyInfo();
    engine::Audio::shared().stopAllEffects();
    // The parent may hold the last reference; this one keeps the object valid until the function
    // ends.
    auto keep = shared_from_this();
    removeFromParent();
}

void LayerLuckdraw::onKeyPadClicked(engine::KeyEvent::Key key) {
    // Takes the same way as the back button on the screen, so it is refused during a spin too.
    if (key == engine::KeyEvent::Key::Back) closeScreen();
}

// ---- winners --------------------------------------------------------------------------------

void LayerLuckdraw::getLuckRank() {
    // The list kept in game outlives the screen, so a later visit shows it at once while a new one
    // is fetched. The loading text appears only when there is no list yet.
    if (game.luckdrawResponse.is_array()) {
        rankdata(game.luckdrawResponse);
    } else {
        // Centred on the 300 by 250 panel, seen from its top left corner. As a child of winners_
        // it goes away when rankdata clears that node.
        auto loading = label(kLoadingText, 18, {150, -125});
        loading->setName("loading");
        winners_->addChild(loading);
    }
    fetchWinners();
}

void LayerLuckdraw::fetchWinners() {
    std::weak_ptr<engine::Node> weak = weak_from_this();
    utils::get(
        httpUrl("LUCKDRAW_URL"),
        [weak](const engine::HttpResponse& event) {
            auto self = std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock());
            if (!event.completed()) {
                // Retries at once, but only while the screen exists. No code here sets failTime_
                // back, so kWinnerRetries bounds the retries for the whole life of the screen.
                if (self && self->failTime_ < kWinnerRetries) {
                    ++self->failTime_;
                    self->fetchWinners();
                }
                return;
            }
            json decoded;
            const WinnersBody kind = readWinners(event.body, decoded);
            // The rows on show and the list in game stay as they are.
            if (kind == WinnersBody::Unchanged) return;
            // Stored even when the screen has gone, ready for the next visit. An unreadable body
            // stores null, so the rows on show remain but the next visit starts with the loading
            // text.
            game.luckdrawResponse = std::move(decoded);
            if (kind == WinnersBody::Decoded && self) self->rankdata(game.luckdrawResponse);
        },
        kWinnersTimeout);
}

void LayerLuckdraw::rankdata(const json& list) {
    // Clears the old rows or the loading text, so a second call replaces the list instead of
    // drawing over it.
    winners_->removeAllChildren();
    std::weak_ptr<engine::Node> weak = weak_from_this();
    const auto rows = winnerRows(list);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WinnerRow& row = rows[i];
        const int place = static_cast<int>(i) + 1;
        auto line = engine::Node::create();
        line->setName("winner" + std::to_string(place));
        // Each row is centred in its band: with a gap of 50, place 1 sits at -25 and place 2 at
        // -75.
        line->setPosition({0, -kWinnerRowGap * (static_cast<float>(place) - 0.5f)});
        winners_->addChild(line);

        auto avatar = engine::Button::create("texture/luckdraw/head_bg.png");
        avatar->setName("avatar");
        avatar->setPosition({40, 0});
        // The picture name is checked before it names a file (a refused name shows the default).
        auto picture = utils::getTablePlayerIcon(utils::AvatarRecord::of({{"uid", row.uid}, {"gender", 1}, {"avatar", row.avatar}}));
        // Scaled by width to kAvatarWidth, so a picture 100 wide gets 0.5. The test avoids a
        // division by zero for a picture without a size.
        if (picture->contentSize().width > 0) picture->setScale(kAvatarWidth / picture->contentSize().width);
        picture->setPosition({avatar->contentSize().width / 2, avatar->contentSize().height / 2});
        avatar->addChild(picture);
        // The uid is copied, because the row belongs to a local list that is gone by the time of a
        // tap.
        avatar->setClickCallback([weak, uid = row.uid](engine::Widget&) {
            if (auto s = std::dynamic_pointer_cast<LayerLuckdraw>(weak.lock())) s->openCard(uid);
        });
        line->addChild(avatar);

        auto badge = engine::Sprite::create("texture/luckdraw/rank_" + std::to_string(place) + ".png", {26, 26});
        badge->setPosition({14, 18});
        line->addChild(badge, 1);
        auto name = label(row.nickname, 18, {80, 10}, {255, 255, 255}, {0, 0.5f});
        name->setName("nickname");
        line->addChild(name);
        auto won = label(row.wingold, 18, {80, -14}, kGoldInk, {0, 0.5f});
        won->setName("wingold");
        line->addChild(won);
        // The line lies half a gap below the row's centre, on the border to the next one. Place
        // kWinnerRows gets none, while a shorter list does end with a line.
        if (place < static_cast<int>(kWinnerRows)) {
            auto divider = engine::Sprite::create("texture/luckdraw/rank_line.png", {280, 2});
            divider->setName("divider");
            divider->setPosition({150, -kWinnerRowGap / 2});
            line->addChild(divider);
        }
    }
}

void LayerLuckdraw::openCard(std::int64_t wanted) {
    if (wanted < 1) return;  // a winner without a uid has no card
    // An unknown own uid becomes 0, which cannot match wanted, as that is at least 1 here.
    const std::int64_t own = utils::ownUid().value_or(0);
    // The detail slot is shared: a reply to another screen's request opens no card here.
    Net.reqUserDetail(wanted, [own, wanted](int result, const json& list) {
        if (result != 1 || !list.is_array() || list.empty() || !game.tipLayer) return;
        const json& detail = list[0];
        if (!detail.is_object() || NetUserDetail::uidOf(detail.value("uid", json())) != wanted) return;
        auto card = std::make_shared<LayerUserInfo>(wanted == own, detail, 0, own, "", nullptr, kPlayerCardCode);
        card->setName("winnerCard");
        game.tipLayer->addChild(card, kCardZ);
    });
}
