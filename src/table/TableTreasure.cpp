/*
 * Puts the reward chest on the table layer, runs its countdown and trades reward requests with the
 * server. Building the chest also hangs a repeating tick on it, and each tick draws the remaining
 * time from game.onLineTime and then lowers it. A tap either tells how long to wait or sends a
 * claim, and the reply writes a new time back for the next tick to show. Time, gold and the
 * finished flag live in game, so a reply still counts when the table that asked has gone.
 */
#include "table/TableTreasure.h"

#include <cmath>
#include <cstdio>

#include <engine/Actions.h>
#include <engine/CheckedMath.h>
#include <engine/ParticleSystem.h>

#include "LanguageConfig.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "table/LayerTable.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace TableTreasure {

namespace {

constexpr engine::Color3B kYellow{255, 255, 0};
constexpr float kLabelDrop = 32;
constexpr double kTick = 1;
constexpr double kParticleSeconds = 3;

// Fractions are cut downwards, so 59.9 seconds show as 59.
std::int64_t wholeSeconds(double seconds) { return static_cast<std::int64_t>(std::floor(seconds)); }

std::string countdown(double seconds) { return utils::timeTranslate(wholeSeconds(seconds)); }

// The language text must fit the call: two int conversions when two is set, otherwise one %s,
// which lets a 64-bit amount print in full. Output beyond 255 bytes is cut off.
std::string formatted(const char* key, long long a, long long b = 0, bool two = false) {
    char text[256];
    const std::string pattern(Language::get(key));
    if (two)
        std::snprintf(text, sizeof text, pattern.c_str(), static_cast<int>(a), static_cast<int>(b));
    else
        std::snprintf(text, sizeof text, pattern.c_str(), std::to_string(a).c_str());
    return text;
}

// Both moves are relative and cancel out, so each full round ends where it began. Pauses of zero
// are left out of the sequence. Stopping in mid-round leaves the chest off its place, so whoever
// stops it must also move it back.
void startBob(engine::Node& chest, float rise, double up, double pauseTop, double down, double pauseBottom) {
    std::vector<engine::FiniteTimeActionPtr> steps{engine::MoveBy::create(up, {0, rise})};
    if (pauseTop > 0) steps.push_back(engine::DelayTime::create(pauseTop));
    steps.push_back(engine::MoveBy::create(down, {0, -rise}));
    if (pauseBottom > 0) steps.push_back(engine::DelayTime::create(pauseBottom));
    auto bob = engine::RepeatForever::create(engine::Sequence::create(steps));
    // The tag is how bobbing() detects the motion and how the tick stops it.
    bob->setTag(kBobTag);
    chest.runAction(bob);
}

void setLabel(const LayerTable& table, const std::string& text) {
    if (auto label = treasureLabel(table)) label->setString(text);
}

void removeChest(LayerTable& table) {
    if (auto chest = treasureBtn(table)) chest->removeFromParent();
}

// The reward toast waits on the toast overlay: the table layer's own actions stop at the end
// of a hand and when the table is cleaned, which would drop it.
void rewardToastLater(LayerTable& table, std::int64_t gold) {
    engine::Node& holder = game.toastLayer ? *game.toastLayer : static_cast<engine::Node&>(table);
    const std::string text = formatted("GET_ONLINE_SUCCESS", gold);
    NodeEx::setTimeout(holder, [text] { utils::showStandToast(text); }, kRewardToastDelay);
}

}  // namespace

std::shared_ptr<engine::Button> treasureBtn(const LayerTable& table) {
    return std::dynamic_pointer_cast<engine::Button>(table.getChildByName(kButtonName));
}

std::shared_ptr<engine::Label> treasureLabel(const LayerTable& table) {
    auto chest = treasureBtn(table);
    return chest ? std::dynamic_pointer_cast<engine::Label>(chest->getChildByName(kLabelName)) : nullptr;
}

bool bobbing(const LayerTable& table) {
    auto chest = treasureBtn(table);
    return chest && chest->getActionByTag(kBobTag);
}

void addTreasureBtn(LayerTable& table) {
    if (game.finishTreasure) {
        removeChest(table);
        return;
    }
    // Each chest brings its own tick, so a second one would lower game.onLineTime twice a second.
    if (treasureBtn(table)) return;
    auto chest = engine::Button::create("#table_treasure.png");
    chest->setName(kButtonName);
    if (chest->contentSize().width <= 0) chest->setContentSize({70, 60});  // the image's size
    chest->setPosition(treasureBtnPos);
    chest->setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        using T = engine::Widget::TouchEventType;
        if (type == T::Began) sender.setOpacity(180);
        if (type == T::Ended || type == T::Canceled) sender.setOpacity(255);
    });
    // The table owns the chest and the chest owns its callbacks, so a strong pointer here would
    // form a cycle and keep the table alive.
    std::weak_ptr<engine::Node> weak = table.weak_from_this();
    chest->setClickCallback([weak](engine::Widget&) {
        if (auto t = std::dynamic_pointer_cast<LayerTable>(weak.lock())) onTap(*t);
    });
    // With the time unknown or already up the label starts empty; later ticks fill it.
    const bool counting = game.onLineTime && *game.onLineTime > 0;
    auto label = display::newTTFLabel(counting ? countdown(*game.onLineTime) : std::string(), fontSize,
                                      {.color = kYellow});
    label->setName(kLabelName);
    label->setAnchorPoint({0.5f, 0.5f});
    // The label is centred on the lower edge: with the 70 by 60 size above it lands at (35, -2).
    label->setPosition(chest->contentSize().width / 2, chest->contentSize().height / 2 - kLabelDrop);
    chest->addChild(label, 1);
    table.addChild(chest, 0);
    NodeEx::setInterval(
        *chest,
        [weak] {
            if (auto t = std::dynamic_pointer_cast<LayerTable>(weak.lock())) updateTeasureBtn(*t);
        },
        kTick);
}

void onTap(LayerTable& table) {
    // Until game.onLineTime holds a value, a tap does nothing.
    if (!game.onLineTime) return;
    const double left = *game.onLineTime;
    if (left > 0) {
        // 125 seconds left are told as 2 and 5.
        const std::int64_t s = wholeSeconds(left);
        utils::showToast(formatted("WAIT_TIME_ONLINE", s / 60, s % 60, true));
        return;
    }
    sendOnlineBounty(table, 1);
}

// Draws first and lowers afterwards, so a value of 2 shows as 2, then 1, and the third tick finds
// 0 and starts the bobbing. The value keeps falling below zero from there, which is why the tests
// compare with <= 0.
void updateTeasureBtn(LayerTable& table) {
    auto chest = treasureBtn(table);
    if (!chest || !game.onLineTime) return;
    if (game.finishTreasure) {
        chest->removeFromParent();
        return;
    }
    const double left = *game.onLineTime;
    if (left <= 0) {
        setLabel(table, "");
        // Without the check each tick would add another endless bob on top of the running one.
        if (!bobbing(table)) startBob(*chest, 15, 1, 0, 1, 0);
    } else {
        // A reply can set a new positive time while the chest is bobbing. The bob is then stopped
        // at whatever height it has reached, and the short move brings the chest back to its fixed
        // place.
        if (bobbing(table)) {
            chest->stopActionByTag(kBobTag);
            chest->runAction(engine::MoveTo::create(0.2, treasureBtnPos));
        }
        setLabel(table, countdown(left));
    }
    game.onLineTime = left - 1;
}

// The reply is handled in two parts: the values in game are updated in any case, then the drawing
// is done only if the table passes the check below.
void sendOnlineBounty(LayerTable& table, int getReward) {
    std::weak_ptr<engine::Node> weak = table.weak_from_this();
    Net.reqOnlineReward(getReward, [weak](int result, std::int64_t gold, std::int64_t seconds, int isfinish) {
        // The server's figure replaces the local count, which also corrects any drift of the
        // ticks.
        game.onLineTime = static_cast<double>(seconds);
        if (result > 0) {
            // The player data is made an object first so the field can be written. A missing vm
            // counts as 0, and the saturating sum stops at the limit instead of wrapping.
            if (!game.player.is_object()) game.player = nlohmann::json::object();
            game.player["vm"] = engine::saturatingAdd(utils::wholeField(game.player, "vm").value_or(0), gold);
        }
        // The flag reads the other way round from its name: 0 means finished.
        if (isfinish == 0) game.finishTreasure = true;

        // Only the table layer that asked, while it is shown, draws the outcome.
        auto t = std::dynamic_pointer_cast<LayerTable>(weak.lock());
        if (!t || !t->isRunning() || game.curLayer.get() != t.get()) return;
        if (result > 0) {
            auto particle = engine::ParticleSystem::create(kParticleFile);
            particle->runAction(engine::Sequence::create(
                {engine::DelayTime::create(kParticleSeconds), engine::RemoveSelf::create()}));
            particle->setPosition(treasureBtnPos);
            t->addChild(particle, kParticleZ);
            rewardToastLater(*t, gold);
            t->updateMyInfo();
        } else if (seconds <= 0) {
            // Nothing was paid but the wait is over, so a reward is ready to claim. This bob is
            // lower and slower than the tick's, 4.2 seconds a round against 2, and the tick leaves
            // it alone because it only starts one when none is running.
            if (auto chest = treasureBtn(*t)) {
                if (!bobbing(*t)) startBob(*chest, 10, 2, 0.2, 1, 1);
                setLabel(*t, "");
            }
        }
        if (isfinish == 0) removeChest(*t);
    });
}

}  // namespace TableTreasure
