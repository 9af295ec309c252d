/*
 * Plays a round's cards and chips as timed action sequences on the table layer and its cardLayer.
 * sendCards lays out a fan, deals from it and ends in sendCardsFinish; showSeeCards turns the
 * hands and then calls settleChips, which runs collectArea for the four areas and later payArea
 * for the winning ones. These steps share the layer's lists of card sprites and chips, so
 * collectArea has to come before payArea. Delayed steps that touch the layer go through inRound,
 * and clearCards raises roundSerial so that steps left from the old round do nothing.
 */
#include "hundredTable/HundredRound.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include <engine/Actions.h>
#include <engine/BezierTo.h>
#include <engine/Director.h>
#include <engine/EaseExponentialOut.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/ReorderSelf.h>
#include <engine/Sprite.h>
#include <engine/VerticalTurn.h>

#include "game.h"
#include "hundredTable/LayerHundredTable.h"
#include "table/LayerTableView.h"
#include "table/TableUtils.h"
#include "utils/Format.h"
#include "utils/Sound.h"

namespace HundredRound {

using json = nlohmann::json;

namespace {

// Fan cards take z orders 1 to 20 and hand cards 41 to 43, so a dealt card lies above the rest of
// the fan.
constexpr int kFanZ = 0, kHandZ = 40;
constexpr double kPi = 3.14;  // the fan's angles are laid out with this value
constexpr float kFanRadiusX = 380, kFanRadiusY = 400;

// One generator serves all flights; its fixed seed gives the same sequence of numbers in each run.
std::mt19937& flightRandom() {
    static std::mt19937 random(20241228);
    return random;
}
int randomBetween(int low, int high) { return std::uniform_int_distribution<int>(low, high)(flightRandom()); }

engine::Vec2 centre() {
    const engine::Size s = engine::Director::instance().visibleSize();
    return {s.width / 2, s.height / 2};
}

// The hand number counts from 1 and is not checked. The result is a reference, so callers change
// the layer's own list.
std::vector<engine::NodePtr>& handOf(LayerHundredTable& t, int hand) {
    return t.playerCardsSp[static_cast<std::size_t>(hand - 1)];
}

// Runs `step` on the layer if it is still there and still in the same round.
std::function<void()> inRound(LayerHundredTable& t, std::function<void(LayerHundredTable&)> step) {
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    // The serial is taken when the step is built, not when it runs. Raising roundSerial therefore
    // disables the steps built before, even those that can no longer be stopped.
    const int serial = t.roundSerial;
    return [weak, serial, step] {
        auto self = std::dynamic_pointer_cast<LayerHundredTable>(weak.lock());
        if (self && self->isInRoom && self->roundSerial == serial) step(*self);
    };
}

engine::FiniteTimeActionPtr call(LayerHundredTable& t, std::function<void(LayerHundredTable&)> step) {
    return engine::CallFunc::create(inRound(t, std::move(step)));
}

// A chip's flight along the table's Bezier curve (the second control point raised 100 to 140
// points over the midpoint), turning by half a turn, after `delay`; removed on arrival.
void fly(const engine::NodePtr& coin, engine::Vec2 to, double duration, double delay, bool easeOut, bool remove,
         bool showAtStart = false) {
    // Stopping comes before the position is read, so a chip still in flight starts its new curve
    // from where it is now.
    coin->stopAllActions();
    const engine::Vec2 from = coin->position();
    const float h = static_cast<float>(randomBetween(50, 70));
    // Flying from (100, 100) to (300, 200) with h = 60 puts the control point at (200, 270).
    const engine::Vec2 control{(from.x + to.x) / 2, (from.y + to.y) / 2 + 2 * h};
    std::shared_ptr<engine::ActionInterval> flight =
        engine::Spawn::create({engine::BezierTo::create(duration, {from, control, to}),
                               engine::RotateBy::create(duration, 180)});
    if (easeOut) flight = engine::EaseExponentialOut::create(flight);
    std::vector<engine::FiniteTimeActionPtr> steps;
    // The wait stays outside the eased part, so easing does not change when the flight starts.
    // Show follows the wait, which keeps a hidden coin unseen until it leaves.
    if (delay > 0) steps.push_back(engine::DelayTime::create(delay));
    if (showAtStart) steps.push_back(engine::Show::create());
    steps.push_back(flight);
    if (remove) steps.push_back(engine::RemoveSelf::create());
    coin->runAction(engine::Sequence::create(std::move(steps)));
}

// Anything missing or not a whole number reads as 0, which callers take as no card or no win.
int valueAt(const json& hand, std::size_t i) {
    return hand.is_array() && i < hand.size() ? engine::wholeNumberAs<int>(hand[i]).value_or(0) : 0;
}

// Shows hand `hand` of the reveal; false when one of its slots stops the reveal.
bool revealHand(LayerHundredTable& t, int hand) {
    const json& record = t.showSeeCardCards[static_cast<std::size_t>(hand - 1)];
    // Only the card values come from the sorted hand, or from the hand as received if sorting
    // gives nothing. Type and win flag are read from the received record, at indexes 3 and 4.
    const json sorted = utils::sortCardType(record).value_or(record);
    const int type = valueAt(record, 3), win = valueAt(record, 4);
    auto& cards = handOf(t, hand);
    for (int n = 0; n < 3; ++n) {
        const std::size_t slot = static_cast<std::size_t>(2 - n);  // slot 3 first
        const int byte = valueAt(sorted, slot);
        const engine::NodePtr card = slot < cards.size() ? cards[slot] : nullptr;
        // The slots are checked one at a time, so cards before the failing slot are already
        // turning when the reveal stops. The hand then gets no badge.
        if (!card || !card->parent() || byte <= 0) {
            ENGINE_LOG(Warn) << "hundred table: reveal stops at hand " << hand << " slot " << slot + 1;
            return false;
        }
        // The action runs on this very card, so a strong pointer in it would make the card hold
        // itself.
        auto face = std::weak_ptr<engine::Node>(card);
        card->runAction(engine::Sequence::create(
            {engine::DelayTime::create(kSlotGap * n), engine::CallFunc::create([] { utils::playSound(kFlipSound); }),
             engine::VerticalTurn::create(kFlipTime, 360), engine::CallFunc::create([face, byte] {
                 if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(face.lock()))
                     sprite->setTexture("#" + TableUtils::getCardSpriteFrameName(byte), TableUtils::CARD_SIZE);
             })}));
    }
    // cards[0] exists here, because the loop has just checked slot 1.
    std::weak_ptr<engine::Node> first = cards[0];
    // The badge comes 2 * 0.1 + 0.1 = 0.3 s after the hand starts. The sequence runs on cardLayer,
    // so clearCards stops it along with the cards.
    t.cardLayer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(2 * kSlotGap + kBadgeAfter), call(t, [hand, type, win, first](LayerHundredTable& l) {
             auto card = first.lock();
             LayerTableView::addBankerCardType(l, hand, type, win, card.get());
         })}));
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pure parts

double waveDelay(std::size_t i, std::size_t n) {
    if (n == 0 || i < 1 || i > n) return 0;
    // The last chip leaves first. With 40 chips a wave holds 2: chips 40 and 39 wait 0 s, chip 38
    // waits 1/40 s and chip 1 waits 19/40 s. With 10 chips the lower limit of 1 sends them singly,
    // and chip 1 waits 0.9 s.
    const double perWave = std::max(static_cast<double>(n) / kWaves, 1.0);
    return std::floor(static_cast<double>(n - i) / perWave) / static_cast<double>(n);
}

std::vector<int> settlementOrder(const std::array<bool, 4>& wins) {
    std::vector<int> order;
    // Wins of {true, false, true, false} give the order 2, 4, 1, 3.
    for (bool winners : {false, true})
        for (int area = 1; area <= 4; ++area)
            if (wins[static_cast<std::size_t>(area - 1)] == winners) order.push_back(area);
    return order;
}

double share(std::int64_t sum, std::int64_t total) {
    if (sum <= 0) return 0;
    if (total <= 0) return 1;
    // The cap matters when a bettor's sum is larger than the total, which would otherwise claim
    // more chips than the area has.
    return std::min(1.0, static_cast<double>(sum) / static_cast<double>(total));
}

std::vector<int> payoutLocations(std::size_t n, const std::array<double, 6>& shares) {
    std::vector<int> to;
    to.reserve(n);
    for (int location = 1; location <= LayerHundredTable::kOwnLocation; ++location) {
        const double s = std::clamp(shares[static_cast<std::size_t>(location - 1)], 0.0, 1.0);
        // Rounding down leaves the remainder to location 6. With 10 chips and shares of 0.25 for
        // seat 1 and 0.5 for the own player, they get 2 and 5 chips, and 3 go to the players
        // without a seat.
        const std::size_t k = static_cast<std::size_t>(std::floor(static_cast<double>(n) * s));
        for (std::size_t c = 0; c < k && to.size() < n; ++c) to.push_back(location);
    }
    // The loop never goes past n entries, even if the shares add up to more than 1, so this only
    // fills up and never cuts. The sixth share is not read.
    to.resize(n, LayerHundredTable::kOffSeatLocation);
    return to;
}

// ---------------------------------------------------------------------------------------------
// Cards

void clearCards(LayerHundredTable& t) {
    // The payout of settleChips waits on the global scheduler, which stopping actions does not
    // reach; the raised serial is what cancels it.
    ++t.roundSerial;
    // The deal runs on the layer itself, so stopping cardLayer's actions below would not end it.
    if (t.sendCardsaction) t.stopAction(t.sendCardsaction);
    t.sendCardsaction = nullptr;
    if (t.cardLayer) {
        t.cardLayer->stopAllActions();
        t.cardLayer->removeAllChildren();
    }
    for (auto& hand : t.playerCardsSp) hand.clear();
    t.undispatchCards.clear();
    LayerTableView::removeAllCardType(t);
}

void sendCards(LayerHundredTable& t) {
    if (!t.cardLayer) return;
    // A deal that still runs (0x1011 and state 2 in the same round) gives way to this one.
    if (t.sendCardsaction) t.stopAction(t.sendCardsaction);
    // A deal cut short has its cards in two places, those still in the fan and those already moved
    // to a hand, so both lists are emptied.
    for (const engine::NodePtr& card : t.undispatchCards)
        if (card) card->removeFromParent();
    t.undispatchCards.clear();
    for (auto& hand : t.playerCardsSp) {
        for (const engine::NodePtr& card : hand)
            if (card) card->removeFromParent();
        hand.clear();
    }
    t.addCardStatus = true;

    std::vector<engine::FiniteTimeActionPtr> steps;
    for (int i = 1; i <= kFanCards; ++i) {
        steps.push_back(call(t, [i](LayerHundredTable& l) {
            // The cards lie on an arc and are tilted to follow it. Card 1 has turn -18 and angle
            // 288, about 120 points right of the centre; card 10 stands upright near the centre;
            // card 20 has turn 20 and angle 250, about 125 points to the left.
            const float turn = static_cast<float>(2 * i - 20);
            const double angle = (270.0 - turn) * kPi / 180.0;
            const engine::Vec2 c = centre();
            auto card = engine::Sprite::create(kBackFrame, TableUtils::CARD_SIZE);
            card->setScale(kFanScale);
            card->setRotation(turn);
            card->setPosition(c.x + 5 + kFanRadiusX * static_cast<float>(std::cos(angle)),
                              c.y + 400 + kFanRadiusY * static_cast<float>(std::sin(angle)));
            l.cardLayer->addChild(card, kFanZ + i);
            l.undispatchCards.push_back(card);
        }));
        steps.push_back(engine::DelayTime::create(kFanGap));
    }
    steps.push_back(engine::DelayTime::create(kPause));
    // Three passes over five hands use 15 of the 20 fan cards; sendCardsFinish removes the other
    // five.
    for (int pass = 1; pass <= 3; ++pass) {
        for (int hand : kHandOrder) {
            steps.push_back(call(t, [hand, pass](LayerHundredTable& l) {
                if (l.undispatchCards.empty()) return;
                engine::NodePtr card = l.undispatchCards.back();
                // The card changes lists but stays a child of cardLayer, so the same sprite flies
                // from the fan to the hand. Taking from the back deals the topmost card first.
                l.undispatchCards.pop_back();
                handOf(l, hand).push_back(card);
                const engine::Vec2 slot = TableUtils::getBankerCardPos(1, hand, pass);
                // The card keeps its fan z order for the first 0.18 s of its 0.26 s flight and is
                // then raised, so that each pass lies above the one before.
                card->runAction(engine::Spawn::create(
                    {engine::EaseOut(engine::MoveTo::create(kDealFlight, slot), 0.8),
                     engine::RotateTo::create(kDealFlight, 0), engine::ScaleTo::create(kDealFlight, kHandScale),
                     engine::Sequence::create({engine::DelayTime::create(kTakeOrderAfter),
                                               engine::ReorderSelf::create(kHandZ + pass)})}));
                utils::playSound(kDealSound);
            }));
            steps.push_back(engine::DelayTime::create(kDealGap));
        }
        steps.push_back(engine::DelayTime::create(kPassGap));
    }
    steps.push_back(engine::DelayTime::create(kPause));
    steps.push_back(call(t, [](LayerHundredTable& l) { sendCardsFinish(l); }));
    // The action is kept so that a new deal or clearCards can stop it. The whole deal lasts 0.36 +
    // 0.1 + 1.5 + 0.24 + 0.1 = 2.3 s.
    t.sendCardsaction = t.runAction(engine::Sequence::create(std::move(steps)));
}

void sendCardsFinish(LayerHundredTable& t) {
    // This ends the actions on the layer itself, including the deal that calls it; card flights
    // run on the sprites and go on. The countdown is restarted afterwards, so this stop cannot
    // touch it.
    t.stopAllActions();
    game.inAnimal = false;
    game.inStarAnimal = false;
    t.sendCardsaction = nullptr;
    for (const engine::NodePtr& card : t.undispatchCards)
        if (card) card->removeFromParent();
    t.undispatchCards.clear();
    t.restartCountdown();
    utils::playSound(kDealEndSound);
}

// Puts all five hands face down in their places without a flight. Old cards and badges are removed
// first, so a repeated call does not stack sprites.
void addBankerCards(LayerHundredTable& t) {
    if (!t.cardLayer) return;
    for (int hand : kHandOrder) {
        auto& cards = handOf(t, hand);
        for (const engine::NodePtr& card : cards)
            if (card) card->removeFromParent();
        cards.clear();
        t.removeChildByName("bankerCardType" + std::to_string(hand));
        for (int slot = 1; slot <= 3; ++slot) {
            auto card = engine::Sprite::create(kBackFrame, TableUtils::CARD_SIZE);
            card->setScale(kHandScale);
            card->setPosition(TableUtils::getBankerCardPos(1, hand, slot));
            t.cardLayer->addChild(card, kHandZ + slot);
            cards.push_back(card);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reveal

void showSeeCards(LayerHundredTable& t, const json& event) {
    if (t.gameStatus != 4) {
        ENGINE_LOG(Info) << "hundred table: a reveal outside the reveal state is ignored";
        return;
    }
    // A missing "cards" field becomes a null value, which fails the array test below.
    const json cards = event.is_object() ? event.value("cards", json()) : json();
    if (!cards.is_array() || cards.size() < 5 || !t.cardLayer) {
        ENGINE_LOG(Warn) << "hundred table: reveal without five hands ignored";
        return;
    }
    // The areas' hands come first and the banker's last, so hand h is entry h - 1.
    t.showSeeCardCards = json::array();
    std::array<bool, 4> wins{};
    for (std::size_t h = 0; h < 5; ++h) {
        // A hand that is not an array is stored as an empty one, whose values read as 0. The
        // banker's win flag is not collected, as only the four areas hold bets to settle.
        t.showSeeCardCards.push_back(cards[h].is_array() ? cards[h] : json::array());
        if (h < 4) wins[h] = valueAt(cards[h], 4) == 1;
    }
    // The steps run at different times as separate functions, so they share this flag through a
    // pointer. Once a hand fails, later hands stay closed and no chips are settled.
    auto stopped = std::make_shared<bool>(false);
    std::vector<engine::FiniteTimeActionPtr> steps;
    for (std::size_t k = 0; k < kHandOrder.size(); ++k) {
        const int hand = kHandOrder[k];
        if (k > 0) steps.push_back(engine::DelayTime::create(kHandGap));
        steps.push_back(call(t, [hand, stopped](LayerHundredTable& l) {
            if (!*stopped && !revealHand(l, hand)) *stopped = true;
        }));
    }
    // The hands start at 0, 0.5, 1, 1.5 and 2 s, so the remaining wait is 2.5 - 2 = 0.5 s and
    // settlement starts 2.5 s after the reveal began.
    steps.push_back(engine::DelayTime::create(kSettleAfterReveal - kHandGap * (kHandOrder.size() - 1)));
    steps.push_back(call(t, [stopped, wins](LayerHundredTable& l) {
        if (!*stopped) settleChips(l, wins);
    }));
    t.cardLayer->runAction(engine::Sequence::create(std::move(steps)));
}

// ---------------------------------------------------------------------------------------------
// Chip settlement

void collectArea(LayerHundredTable& t, int area, bool win) {
    if (area < 1 || area > 4 || !t.chipLayer) return;
    auto& chips = t.rectChip_[static_cast<std::size_t>(area - 1)];
    // The count is fixed here because the winning branch adds to the same list while it walks it.
    const std::size_t n = chips.size();
    if (n == 0) return;
    utils::playSound(kSettleSound);
    const engine::Vec2 banker = t.bankerPoint();
    if (!win) {
        for (std::size_t i = n; i >= 1; --i)
            if (chips[i - 1].sp) fly(chips[i - 1].sp, banker, kCollectFlight, waveDelay(i, n), false, true);
        // The list is emptied while the chips are still flying; each sprite removes itself when it
        // arrives.
        chips.clear();
        return;
    }
    // The banker pays: one fresh coin for each chip, counted for the same bettor.
    for (std::size_t i = 1; i <= n; ++i) {
        // This must be a copy: the push_back at the end of the loop may move the list's storage
        // and leave a reference dangling.
        const LayerHundredTable::ChipSprite paid = chips[i - 1];
        auto coin = engine::Sprite::create(LayerHundredTable::kCoinImage, {40, 40});
        coin->setScale(0.6f);
        coin->setRotation(static_cast<float>(randomBetween(0, 360)));
        coin->setPosition(banker);
        // Coin i waits i/15 s at the banker, so the 30th leaves after 2 s. Hidden until then, the
        // waiting coins do not pile up there.
        coin->setVisible(false);
        t.addOnTopOfChips(coin);
        fly(coin, t.areaTarget(area), kCollectFlight, kFreshCoinGap * static_cast<double>(i), true, false, true);
        t.countBet(paid.location, area, paid.vm);
        // The total grows together with the bettor's count, because payArea divides the bettors'
        // sums by this total.
        t.totalXzVm[static_cast<std::size_t>(area - 1)] += paid.vm;
        // Afterwards the area holds 2n chips, the stakes and the coins paid on them, and payArea
        // hands out all of them.
        chips.push_back({coin, paid.location, paid.vm});
    }
}

void payArea(LayerHundredTable& t, int area) {
    if (area < 1 || area > 4) return;
    const std::size_t a = static_cast<std::size_t>(area - 1);
    auto& chips = t.rectChip_[a];
    const std::size_t n = chips.size();
    if (n == 0) return;
    std::array<double, 6> shares{};
    // Positions outside 1 to 6 would index past the array and are skipped; a bettor without an
    // entry keeps a share of 0.
    for (const auto& bettor : t.xzVmByPlayers)
        if (bettor.pos >= 1 && bettor.pos <= 6)
            shares[static_cast<std::size_t>(bettor.pos - 1)] = share(bettor.vmRects[a], t.totalXzVm[a]);
    const std::vector<int> to = payoutLocations(n, shares);
    for (std::size_t k = 0; k < n; ++k) {
        // The destinations are read forwards while the chips are read backwards, so seat 1
        // receives the chips added last, which also leave first. A chip without a sprite still
        // uses up its destination.
        const std::size_t i = n - k;  // from the last chip to the first
        if (auto& coin = chips[i - 1].sp) fly(coin, t.bettorPoint(to[k]), kPayFlight, waveDelay(i, n), false, true);
    }
    chips.clear();
}

void settleChips(LayerHundredTable& t, const std::array<bool, 4>& wins) {
    if (!t.cardLayer) return;
    // With areas 1 and 4 winning, areas 2, 3, 1 and 4 are collected at 0, 1, 2 and 3 s. The payout
    // is scheduled at 3 s and runs at 5 s, with area 1 paid first and area 4 following 0.1 s
    // later.
    const std::vector<int> order = settlementOrder(wins);
    std::vector<engine::FiniteTimeActionPtr> steps;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int area = order[k];
        const bool win = wins[static_cast<std::size_t>(area - 1)];
        if (k > 0) steps.push_back(engine::DelayTime::create(kAreaGap));
        steps.push_back(call(t, [area, win](LayerHundredTable& l) { collectArea(l, area, win); }));
    }
    // Phase 2 waits on the global scheduler: the layer may be gone by then.
    std::vector<int> winners;
    for (int area : order)
        if (wins[static_cast<std::size_t>(area - 1)]) winners.push_back(area);
    steps.push_back(call(t, [winners](LayerHundredTable& l) {
        // The timer starts inside the last step, so the 2 s count from the last area's collection.
        // The inner inRound checks the layer and the round again when the time is up.
        engine::Director::instance().scheduler().scheduleOnce(
            inRound(l,
                    [winners](LayerHundredTable& m) {
                        std::vector<engine::FiniteTimeActionPtr> pay;
                        for (std::size_t k = 0; k < winners.size(); ++k) {
                            const int area = winners[k];
                            if (k > 0) pay.push_back(engine::DelayTime::create(kPayAreaGap));
                            pay.push_back(call(m, [area](LayerHundredTable& x) { payArea(x, area); }));
                        }
                        // If no area won, there is nothing to pay and no empty sequence is
                        // started.
                        if (!pay.empty()) m.cardLayer->runAction(engine::Sequence::create(std::move(pay)));
                    }),
            kPayAfter);
    }));
    t.cardLayer->runAction(engine::Sequence::create(std::move(steps)));
}

}  // namespace HundredRound
