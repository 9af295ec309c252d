/*
 * Shows whose turn it is, how much time is left and what each seat just did. A new turn first puts
 * both rings to rest, then starts the one that fits the acting seat; a chain of actions on that
 * ring shrinks and recolours it and ends in a callback that hides it, for the own seat after
 * sending the give-up. The two rings sit in the layer's myProgress and otherProgress, are built at
 * first need and reused afterwards. Operation tips are independent of the rings: a bubble that
 * removes itself, with a voice chosen by operation and gender.
 */
#include "table/TableTurn.h"

#include <algorithm>
#include <map>
#include <memory>

#include <engine/Actions.h>
#include <engine/ProgressTimer.h>
#include <engine/Sprite.h>

#include "game.h"
#include "framework_extend/display.h"
#include "table/LayerTable.h"
#include "table/TableOperate.h"
#include "table/LayerTableView.h"
#include "table/TableUtils.h"
#include "utils/PlayerValues.h"
#include "utils/Sound.h"

namespace TableTurn {

namespace {

// The rings around the own seat frame and another seat's frame.
constexpr engine::Size kOwnRingSize{228, 92}, kOtherRingSize{104, 132};

using json = nlohmann::json;

// The slots hold plain nodes. An empty slot, or a node of another type, gives null here, so
// resting a ring that was never built does nothing.
std::shared_ptr<engine::ProgressTimer> ring(const engine::NodePtr& node) {
    return std::dynamic_pointer_cast<engine::ProgressTimer>(node);
}

// Stops everything a ring runs and puts it back to its resting look, hidden.
void rest(const engine::NodePtr& node) {
    auto r = ring(node);
    if (!r) return;
    r->stopAllActions();
    // The repeating wait sound from playOperateWaitEffect is a scheduled callback, not an action,
    // so stopping the actions alone would leave it sounding.
    r->unscheduleAllCallbacks();
    r->setColor(kGreen);
    r->setPercentage(kFullRing);
    r->setVisible(false);
}

// slot refers to the layer's own member and is filled on the first call. Later calls return that
// same ring, and image and size are then ignored.
std::shared_ptr<engine::ProgressTimer> makeRing(LayerTable& t, engine::NodePtr& slot, const char* image, engine::Size size) {
    if (auto existing = ring(slot)) return existing;
    auto r = engine::ProgressTimer::create(engine::Sprite::create(image, size));
    r->setType(engine::ProgressTimer::Type::Radial);
    r->setReverseDirection(true);
    r->setColor(kGreen);
    r->setVisible(false);
    t.addChild(r, 0);
    slot = r;
    return r;
}

// The three phases of a turn: half the time to 50 %, 0.3 of it to 20 % turning yellow, the
// rest to empty turning red; then `atEnd`.
engine::ActionPtr phases(double T, std::function<void()> atEnd) {
    // With T = 20 the ring takes 10 seconds to reach 50, 6 more to reach 20 and the last 4 to
    // reach 0.
    auto tint = [](double d, engine::Color3B c) { return engine::TintTo::create(d, c); };
    return engine::Sequence::create({
        engine::ProgressTo::create(0.5 * T, 50),
        engine::Spawn::create({engine::ProgressTo::create(0.3 * T, 20), tint(0.5, kYellow)}),
        engine::Spawn::create({engine::ProgressTo::create(0.2 * T, 0), tint(0.5, kRed)}),
        engine::CallFunc::create(std::move(atEnd)),
    });
}

// Callers treat a missing position differently: a ring stays where it was, while a tip is not
// shown at all.
std::optional<engine::Vec2> seatPosition(int location) {
    const auto it = game.playerPositions.find(location);
    if (it == game.playerPositions.end()) return std::nullopt;
    return it->second;
}

struct Tip {
    const char* image;
    const char* text;
};
const std::map<std::string, Tip>& tips() {
    static const std::map<std::string, Tip> table = {
        {"followVm", {"#msg3.png", "跟注"}},  {"addVm", {"#msg2.png", "加注"}},
        {"seeCard", {"#msg1.png", "看牌"}},   {"compareCard", {"#msg5.png", "比牌"}},
        {"openCard", {"#msg2.png", "开牌"}},  {"giveup", {"#msg4.png", "弃牌"}},
        {"allIn", {"#msg2.png", "全压"}},
    };
    return table;
}

// The voice of an operation: its name after the gender prefix; followVm adds its count.
const std::map<std::string, const char*>& voices() {
    // openCard has a bubble but no entry here, so it is silent.
    static const std::map<std::string, const char*> table = {
        {"seeCard", "see"}, {"followVm", "follow"}, {"addVm", "add"},
        {"compareCard", "cmp"}, {"giveup", "giveup"}, {"allIn", "allin"},
    };
    return table;
}

}  // namespace

// Looks in game.tableInfo first, then in the layer's own table info, then takes the default. Zero
// or a negative number counts as missing, since it would end the turn at once.
double turnTime(const LayerTable& t) {
    const auto seconds = utils::wholeField(game.tableInfo, "actionTime");
    if (seconds && *seconds > 0) return static_cast<double>(*seconds);
    const auto room = utils::wholeField(t.tableInfo(), "actionTime");
    return room && *room > 0 ? static_cast<double>(*room) : kDefaultTurnTime;
}

// The old turn is ended before the new one is checked, so a bad location or an empty seat still
// leaves both rings hidden and their timers stopped. Fewer than two players in the hand means
// there is no turn to time.
void onPlayerTurn(LayerTable& t, int location, std::optional<double> timeOut) {
    t.currentTurner = location;
    game.inAnimal = false;
    game.inStarAnimal = false;
    rest(t.myProgress);
    rest(t.otherProgress);
    if (TableUtils::getPlayingCount(t) < 2) return;
    if (!TableUtils::isSeatLocation(location) || !t.seat(location)) return;
    const auto at = seatPosition(location);
    LayerTableView::updateLight(t, location);
    const double T = turnTime(t);
    t.hadOperate = 0;
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    if (location == LayerTable::kOwnLocation) {
        auto own = makeRing(t, t.myProgress, kOwnRing, kOwnRingSize);
        if (at) own->setPosition(*at);
        own->setVisible(true);
        // the sounds run as actions of the ring, so whatever stops the ring stops them
        own->runAction(engine::Sequence::create(
            {engine::DelayTime::create(kSelfTimeAt), engine::CallFunc::create([] { TableUtils::playOperateSelfTimeEffect(); })}));
        // With T = 20 the warning begins after 14 seconds; with T = 5 the difference is negative
        // and the warning starts at once.
        own->runAction(engine::Sequence::create({engine::DelayTime::create(std::max(0.0, T - kWarningBeforeEnd)),
                                                 engine::CallFunc::create([weak] {
                                                     if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock()))
                                                         TableUtils::playOperateWaitEffect(*self);
                                                 })}));
        // Only the presence of timeOut matters, not its value. A ring started at 50 stands still
        // through the first phase, which also aims at 50, and the phases still take the whole of
        // T.
        own->setPercentage(timeOut ? kHalfRing : kFullRing);
        // The layer is captured weakly because it owns the ring that holds this action. The
        // players are counted again when the time is up, since the hand may have shrunk meanwhile,
        // and a give-up is sent only if two or more still play.
        own->runAction(phases(T, [weak] {
            auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock());
            if (!self) return;
            if (TableUtils::getPlayingCount(*self) >= 2) self->giveupReq();
            rest(self->myProgress);
        }));
        t.scheduleFollowAll();
    } else {
        auto other = makeRing(t, t.otherProgress, kOtherRing, kOtherRingSize);
        if (at) other->setPosition(*at);
        other->setVisible(true);
        other->setPercentage(kFullRing);
        // Another seat's ring just hides when it runs out; no request is sent on that player's
        // behalf.
        other->runAction(phases(T, [weak] {
            if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) rest(self->otherProgress);
        }));
    }
    // Both branches come through here, so input left open from the previous turn is closed whoever
    // acts next.
    t.updateOperateBtns(location == LayerTable::kOwnLocation);
    t.clearAddChipsLayer_();
    TableOperate::closeComparePicker(t);
}

void stopWaitOperate(LayerTable& t, int location, bool isLeave) {
    // With the actor at 3, a call for seat 2 changes nothing unless that seat is leaving.
    if (location != 0 && location != t.actorLocation && !isLeave) return;
    rest(t.myProgress);
    rest(t.otherProgress);
}

void hideTurnTimers(LayerTable& t) {
    rest(t.myProgress);
    rest(t.otherProgress);
}

void showOperateTip(LayerTable& t, int location, const std::string& operate) {
    if (!TableUtils::isSeatLocation(location) || !t.seat(location)) return;
    const auto at = seatPosition(location);
    if (!at) return;
    // The voice comes after the checks above, so a seat without a known position gets neither
    // sound nor bubble.
    playOperateEffect(t, location, operate);
    const auto found = tips().find(operate);
    // An unknown operation still gets a bubble, with the default picture and no text.
    const Tip tip = found == tips().end() ? Tip{"#msg2.png", ""} : found->second;
    auto bubble = engine::Sprite::create(tip.image, {80, 44});
    engine::Vec2 place = *at;
    // Seats 1 and 2 get the bubble to their left, mirrored, seats 3 and 4 to their right, and the
    // own seat straight above. Seat 1 at (900, 300) puts it at (830, 350).
    if (location <= 2) {
        place = {at->x - 70, at->y + 50};
        bubble->setFlippedX(true);
    } else if (location <= 4) {
        place = {at->x + 70, at->y + 50};
    } else {
        place = {at->x, at->y + 50};
    }
    bubble->setPosition(place);
    bubble->setName("operateTip");
    auto text = display::newTTFLabel(tip.text, 18);
    text->setColor({0, 0, 0});
    text->setPosition(30, 24);
    bubble->addChild(text);
    bubble->setOpacity(0);
    text->setOpacity(0);
    bubble->runAction(engine::Sequence::create({engine::FadeIn::create(0.7), engine::MoveBy::create(0.5, {0, 10}),
                                                engine::FadeOut::create(0.7), engine::RemoveSelf::create()}));
    // The text has its own fades, timed like the bubble's: 0.7 + 0.5 + 0.7 seconds. It waits while
    // the bubble rises, because as a child it is carried along.
    text->runAction(engine::Sequence::create(
        {engine::FadeIn::create(0.7), engine::DelayTime::create(0.5), engine::FadeOut::create(0.7)}));
    t.addChild(bubble, kTipZ);
}

void playOperateEffect(LayerTable& t, int location, const std::string& operate) {
    const json* record = t.seat(location);
    if (!record) return;
    const auto voice = voices().find(operate);
    if (voice == voices().end()) return;
    // A record without a gender passes null, which yields the "f" voices.
    const std::string g = TableUtils::getGenderStr(record->value("gender", json()));
    std::string file = "audio/" + g + "_" + voice->second;
    if (operate == "followVm") {
        // betTimes counts from 0 while seats count from 1. The count is held to 1..3, the numbers
        // used in the file names: 0 plays follow1, 2 plays follow2 and 5 plays follow3.
        const int n = std::clamp(t.betTimes[location - 1] > 0 ? t.betTimes[location - 1] : 1, 1, 3);
        file += std::to_string(n);
    }
    utils::playSound(file + ".mp3");
    // The chip sound plays in addition to the voice, and only for these two operations; allIn has
    // the voice alone.
    if (operate == "followVm" || operate == "addVm") utils::playSound("audio/g_addchip" + t.maxChip + ".mp3");
}

}  // namespace TableTurn
