/*
 * Shows the ready and change-table buttons, sends their requests and keeps the ready marks and the
 * start countdown in step with the hand. A ready click runs through `onReadyClick` and `readyReq`
 * to the server, and the reply ends in `readyRespHandler`; the ready notice arrives separately in
 * `playerReady`, and either may come first. Both buttons are made on first use, kept on the layer
 * and from then on only moved, shown or hidden. Shared state sits in `game` (own record, change
 * time, countdown timer) and in the layer. The callbacks hold weak pointers, so a late reply to a
 * closed table does nothing.
 */
#include "table/TableReady.h"

#include <cmath>
#include <memory>
#include <string>

#include <engine/Director.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "TableGlobalFun.h"
#include "framework_extend/NodeEx.h"
#include "game.h"
#include "net/Net.h"
#include "table/LayerTable.h"
#include "table/LayerTableView.h"
#include "table/TableSeats.h"
#include "table/TableUtils.h"
#include "utils/PlayerValues.h"
#include "utils/Sound.h"
#include "utils/Toast.h"
#include "utils/WaitTip.h"

namespace TableReady {

namespace {

namespace PS = Constants::PLAYER_GAME_STATE;
using nlohmann::json;

engine::Size screen() { return engine::Director::instance().visibleSize(); }
// Rounded down, so waiting times are counted in whole-second steps: moments 10.9 and 12.0 count as
// 2 apart.
double nowSeconds() { return std::floor(engine::Director::instance().scheduler().now()); }

// Both buttons take their height from here, which keeps them in one row; an unset flag counts as
// not the first entry.
float buttonsY() { return game.firstEntryTable.value_or(false) ? kHighY : kLowY; }
bool isPrivate() { return game.tableLevel == Constants::ROOMID::PRIVATE; }

// Empty when the own record yields no whole-number state; `ownInHand` then answers false.
std::optional<int> ownState() {
    const auto s = utils::wholeField(game.player, "gameState");
    return s ? std::optional<int>(static_cast<int>(*s)) : std::nullopt;
}
bool ownInHand() { return TableUtils::isInPlayingStatus(ownState()).value_or(false); }

// The mark is a child of the own seat button, so it also disappears whenever that seat is redrawn.
bool ownMarkShown(LayerTable& t) {
    const auto button = t.playerNode ? t.playerNode->getChildByTag(LayerTable::kOwnLocation) : nullptr;
    return button && button->getChildByTag(TAG::READY_STATUS);
}

constexpr std::uint8_t kPressedOpacity = 180;

void noEnoughVm() { utils::showToast(std::string(Language::get("NO_ENOUGH_VM"))); }

// The touch callback only dims the button; the work hangs on the click. The layer owns the button,
// so capturing the layer strongly would make a cycle that keeps both alive.
template <class F>
std::shared_ptr<engine::Button> makeButton(LayerTable& t, const char* image, int tag, F onClick) {
    auto b = engine::Button::create(image);
    b->setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        using T = engine::Widget::TouchEventType;
        if (type == T::Began) sender.setOpacity(kPressedOpacity);
        if (type == T::Ended || type == T::Canceled) sender.setOpacity(255);
    });
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    b->setClickCallback([weak, onClick](engine::Widget&) {
        if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) onClick(*self);
    });
    t.addChild(b, kButtonZ, tag);
    return b;
}

}  // namespace

void showReadyBtn(LayerTable& t) {
    // This test comes before the action bar is hidden, so a call during a hand leaves the player's
    // controls as they are.
    if (TableUtils::getPlayingCount(t) > 0) return;
    t.hideOperateBtns();
    if (!t.readyBtn)
        t.readyBtn = makeButton(t, kReadyImage, TAG::READY_BTN, [](LayerTable& l) {
            game.payOther = {};
            l.onReadyClick();
        });
    const float cx = screen().width / 2;
    // The table's own type wins over the one in `game`, and 0 is the last resort. On a screen 960
    // wide the ready button then stands at 565 and the change button at 395; without a change
    // button beside it, it takes the centre, 480.
    const bool beside = utils::wholeField(game.tableInfo, "tableType").value_or(game.tableType.value_or(0)) == 0 &&
                        !isPrivate();
    t.readyBtn->setPosition(beside ? cx + kButtonSpread : cx, buttonsY());
    t.readyBtn->setVisible(true);
}

void showTableChangeBtn(LayerTable& t, bool inPlaying) {
    if (isPrivate()) return;
    if (!t.changeBtn) t.changeBtn = makeButton(t, kChangeImage, TAG::CHANGE_BTN, [](LayerTable& l) { onChangeClick(l); });
    const float cx = screen().width / 2;
    // During a hand the change button stands alone, so it takes the centre at the low height.
    if (inPlaying)
        t.changeBtn->setPosition(cx, kLowY);
    else
        t.changeBtn->setPosition(cx - kButtonSpread, buttonsY());
    t.changeBtn->setVisible(true);
}

// Two checks guard the request: the waiting time, then the gold. A refused click leaves
// `changeTime` alone and so does not lengthen the wait: after a change at 100, a click at 101 is
// refused and one at 102 passes.
void onChangeClick(LayerTable& t) {
    // changeTime 0: no change yet this run.
    if (game.changeTime > 0 && nowSeconds() - game.changeTime < kChangeLimit) {
        utils::showToast(kChangeTooOften);
        return;
    }
    // A true result means the gold does not suffice, despite the function's name; `readyReq` reads
    // it the same way.
    if (TableGlobalFun::checkVmEnough(t.shared_from_this(), game.tableLevel)) {
        noEnoughVm();
        return;
    }
    game.payOther = {};
    changeTable(t);
}

void changeTable(LayerTable& t) {
    (void)t;
    // Stamped when the request goes out, not when it is answered, so the wait also covers a change
    // still under way.
    game.changeTime = nowSeconds();
    utils::resetWaitTip(true, kSpinnerTime, std::string());
    Net.changeTableHandle(game.tableLevel, game.sessionId);
}

void showReadyToNextGame(LayerTable& t, bool ingame) {
    showTableChangeBtn(t, ingame);
    showReadyBtn(t);
    if (t.waitingNextLabel) t.waitingNextLabel->setVisible(ingame && ownState() == PS::WATCHING);
    // Must come last, because `showTableChangeBtn` has just made the button visible whatever the
    // own state is.
    if (t.changeBtn) t.changeBtn->setVisible(!ownInHand());
}

// Entry point for a freshly built table. Without a running hand it only offers the ready button;
// otherwise it restores the banker, the pot label and the current turn from the table record.
void showReadyState(LayerTable& t) {
    const bool handRuns = utils::wholeField(t.tableInfo(), "gameState") == Constants::TABLE_STATE::PLAYING;
    if (handRuns) showTableChangeBtn(t, true);
    // a player dealt into the running hand does not change tables from it
    if (handRuns && t.changeBtn) t.changeBtn->setVisible(!ownInHand());
    if (!handRuns) {
        showReadyBtn(t);
        return;
    }
    LayerTableView::updateBanker(t, TableGlobalFun::posToLocation(t.tableInfo().value("bankerPos", json())));
    t.updateTableVmLabel(0);
    const int actor = TableGlobalFun::posToLocation(t.tableInfo().value("actorPos", json()));
    // A turn starts only for a valid location with a seated record, so a missing or stale
    // `actorPos` is passed over.
    if (TableUtils::isSeatLocation(actor) && t.seat(actor)) t.onPlayerTurn(actor);
}

void onReadyClick(LayerTable& t) {
    if (t.warningTips && t.warningTips->parent()) return;
    // The pending interval is stopped before the request, so it cannot fire after the player has
    // already clicked.
    if (t.readysch) NodeEx::clearInterval(t, t.readysch);
    t.readysch = nullptr;
    readyReq(t);
    t.operateTime = 1;
}

bool readyReq(LayerTable& t) {
    // Comes before the checks, so even an attempt refused below blocks the button for 1.5 seconds.
    // The timer runs on the button and reaches it through a weak pointer.
    if (t.readyBtn && t.readyBtn->isVisible()) {
        t.readyBtn->setEnabled(false);
        std::weak_ptr<engine::Node> weak = t.readyBtn;
        NodeEx::setTimeout(
            *t.readyBtn,
            [weak] {
                if (auto b = std::dynamic_pointer_cast<engine::Button>(weak.lock())) b->setEnabled(true);
            },
            BUTTONDELTATIME);
    }
    // The expiry dialog says the rest: no hand after the private table's time.
    if (LayerTableView::privateTableExpired()) return false;
    if (TableGlobalFun::checkVmEnough(t.shared_from_this(), game.tableLevel)) {
        noEnoughVm();
        return false;
    }
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    Net.readyHandle([weak](std::int64_t code) {
        if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) readyRespHandler(*self, code);
    });
    return true;
}

// Only the no-gold code takes the ready state back; every other code hides the button.
void readyRespHandler(LayerTable& t, std::int64_t code) {
    t.operateTime = 1;
    if (code == ERR_READY_NO_GOLD) {
        // Set before `cleanPlayerReady`, which reads this state through `ownInHand` to decide
        // whether the buttons come back.
        game.player["gameState"] = PS::WATCHING;
        utils::showToast("金币不够");
        t.cleanPlayerReady(LayerTable::kOwnLocation);
        if (t.warningTips) t.warningTips->removeFromParent();
        t.warningTips = nullptr;
        return;
    }
    if (t.readyBtn) t.readyBtn->setVisible(false);
}

void playerReady(LayerTable& t, int location) {
    const json* record = TableUtils::isSeatLocation(location) ? t.seat(location) : nullptr;
    if (!record) return;
    const bool own = location == LayerTable::kOwnLocation;
    // The own mark is drawn whichever comes first, the ready reply (which hides the button)
    // or the ready notice; only a mark already there is not drawn again.
    if (own && ownMarkShown(t)) return;
    utils::playSound("audio/" + TableUtils::getGenderStr(record->value("gender", json())) + "_ready.mp3");
    t.isClean = false;
    t.removeWinBorder();
    if (own) {
        if (t.readyBtn) t.readyBtn->setVisible(false);
        t.cleanTable();
        // The ready button is hidden by now, so the change button moves to the centre although no
        // hand need be running.
        showTableChangeBtn(t, true);
        t.operateTime = 1;
    }
    TableSeats::playerReady(t, location);
}

void cleanPlayerReady(LayerTable& t, int location) {
    TableSeats::cleanPlayerReady(t, location);
    // For other seats, or while the own player is in the hand, removing the mark is all there is
    // to do.
    if (location != LayerTable::kOwnLocation || ownInHand()) return;
    const bool handRuns = game.gameState == 1;
    showTableChangeBtn(t, handRuns);
    if (handRuns && t.readyBtn) t.readyBtn->setVisible(false);
}

namespace {
// The compare's VS panel is still up: the countdown, drawn above the animation overlay, waits.
bool compareStillPlays() {
    // The cast gives null when the current layer is not a card table, which counts as no panel.
    auto* table = dynamic_cast<LayerTable*>(game.curLayer.get());
    return table && table->compareAnimation && table->compareAnimation->parent();
}
}  // namespace

// A set `gameStartTimeout` means a countdown exists, and a second call is ignored. The counter and
// the started flag live in shared pointers because the timer callback needs them from tick to
// tick.
void startStartCountdown() {
    if (game.gameStartTimeout || !game.alertLayer) return;
    auto count = std::make_shared<int>(kCountdownFrom);
    auto started = std::make_shared<bool>(!compareStillPlays());
    if (*started) utils::showGameStarToast(kCountdownText + std::to_string(*count), 1);
    std::weak_ptr<engine::Node> overlay = game.alertLayer;
    game.gameStartTimeout = engine::Director::instance().scheduler().schedule(
        [count, started, overlay](double) {
            if (overlay.expired()) {
                stopStartCountdown();
                return;
            }
            // While the panel is up the count stands still. The first tick after it has gone shows
            // 3 and returns, so 3 keeps its full second.
            if (!*started) {
                if (compareStillPlays()) return;
                *started = true;
                utils::showGameStarToast(kCountdownText + std::to_string(*count), 1);
                return;
            }
            // From 3 the ticks show 2 and 1; the next reaches 0 and shows nothing. The timer
            // itself runs on until `stopStartCountdown`, which must happen before another
            // countdown can begin.
            if (--*count > 0) utils::showGameStarToast(kCountdownText + std::to_string(*count), 1);
        },
        1.0);
}

void stopStartCountdown() {
    if (game.gameStartTimeout) engine::Director::instance().scheduler().unschedule(game.gameStartTimeout);
    // Zero marks that no timer is set and lets `startStartCountdown` work again.
    game.gameStartTimeout = 0;
}

}  // namespace TableReady
