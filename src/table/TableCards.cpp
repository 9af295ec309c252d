/*
 * Draws and animates the cards of a table layer from the deal to the clearing. The deal is one
 * action sequence on the layer: it builds a fan of face-down cards, flies them to the seats one at
 * a time and ends by freeing the buttons and showing the hands already known. Looks, give-ups and
 * compares then change faces, status labels and seat records. The state lives in the layer:
 * playerCardsSp per seat, undispatchCards for the fan, sendCardsaction for the running deal and
 * hadOperate against repeated own actions. cleanTable empties the nodes and card lists again.
 */
#include "table/TableCards.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Label.h>
#include <engine/Log.h>
#include <engine/ParticleSystem.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "Tag.h"
#include "TableGlobalFun.h"
#include "game.h"
#include "net/Net.h"
#include "table/LayerTable.h"
#include "table/LayerTableView.h"
#include "table/TableUtils.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Sound.h"

namespace TableCards {
namespace {

using nlohmann::json;
namespace PS = Constants::PLAYER_GAME_STATE;
namespace CT = Constants::CARD_SERVER_TYPE;

// Values kept in `hadOperate` once the own look or give-up has been drawn, so that a repeat of the
// same action returns early.
constexpr int kEchoLook = 3, kEchoGiveUp = 4;
// All in seconds. A round of dealing takes kDispatchGap per seat plus kRoundPause: with five seats
// 5 * 0.1 + 0.08 = 0.58.
constexpr double kDealGap = 0.018, kDealPause = 0.1, kDispatchGap = 0.1, kRoundPause = 0.08;
// The reorder comes at 0.18, before the flight ends at 0.26, so a card already lies in hand order
// when it lands.
constexpr double kDispatchFlight = 0.26, kDispatchReorder = 0.18;
constexpr double kLoseTurn = 0.2;
constexpr float kStatusBelow = 25;
constexpr const char* kWinDigits = "texture/common/num_yellow.png";
constexpr float kWinGlyphWidth = 21, kWinGlyphHeight = 28;
constexpr const char* kStatusFrames[][2] = {
    {"giveup", "#table_status_giveup.png"}, {"see", "#table_status_look.png"}, {"lose", "#table_status_lose.png"}};
constexpr engine::Size kStatusSize{72, 28};
constexpr engine::Size kBorderSize{104, 132}, kOwnBorderSize{228, 92};
constexpr engine::Size kChestSize{120, 90};

engine::Size screen() { return engine::Director::instance().visibleSize(); }
engine::Vec2 centre() {
    const engine::Size s = screen();
    return {s.width / 2, s.height / 2};
}

// Checked by the deal steps, which run from delayed actions and may come due after the current
// scene has changed.
bool onTable() { return game.currentScene == Constants::GAME_STATE::IN_TABLE; }

// True means the caller has to stop. cardsOf does no range check of its own, so this or
// isSeatLocation must come before it.
bool refused(int location, const char* what) {
    if (TableUtils::isSeatLocation(location)) return false;
    ENGINE_LOG(Warn) << "table cards: " << what << " for location " << location << ", not a seat; nothing drawn";
    return true;
}

std::vector<engine::NodePtr>& cardsOf(LayerTable& t, int location) {
    // Locations count from 1 and the array from 0: location 5 is entry 4.
    return t.playerCardsSp[static_cast<std::size_t>(location - 1)];
}

float seatScale(int location) { return location == LayerTable::kOwnLocation ? kOwnScale : kOtherScale; }

std::optional<engine::Vec2> slot(LayerTable& t, int location, int i, bool shown) {
    return TableUtils::getCardPos(t, location, i, shown);
}

std::shared_ptr<engine::Sprite> newCard(const std::string& frame) {
    return engine::Sprite::create(frame, TableUtils::CARD_SIZE);
}

// Gives nullptr for an empty entry, a card that has left its parent node or a node that is no
// sprite; callers skip such cards.
std::shared_ptr<engine::Sprite> asSprite(const engine::NodePtr& card) {
    return card && card->parent() ? std::dynamic_pointer_cast<engine::Sprite>(card) : nullptr;
}

// A card byte the atlas has a face for: rank 1..13 in the low bits, suit 0..3 in the high bits.
bool drawableCard(int byte) {
    const int rank = utils::getCardValue(byte);
    // For example 0x2B has 2 in the high bits and passes as suit 2, while 0x41 has 4 there and is
    // refused.
    return byte > 0 && byte <= 0xFF && rank >= 1 && rank <= 13 && (byte >> 4) <= 3;
}

bool knownHandType(int type) {
    for (int known : {CT::CT_SINGLE, CT::CT_DOUBLE, CT::CT_SHUN_ZI, CT::CT_JIN_HUA, CT::CT_SHUN_JIN, CT::CT_BAO_ZI,
                      CT::CT_SPECIAL, CT::CT_DI_LONG, CT::CT_YI_HUA, CT::CT_ER_HUA, CT::CT_WANG_PAI})
        if (type == known) return true;
    return false;
}

int byteAt(const json& hand, std::size_t i) {
    // A missing entry or one that is no whole number reads as 0, which showCards treats as a card
    // not shown.
    return i < hand.size() ? engine::wholeNumberAs<int>(hand[i]).value_or(0) : 0;
}

std::optional<int> stateOf(const json& record) {
    const auto state = utils::wholeField(record, "gameState");
    return state ? std::optional<int>(static_cast<int>(*state)) : std::nullopt;
}

bool looked(const json& record) {
    const auto it = record.find("isBlind");
    // Only an explicit false counts as looked; a record without the field is still blind.
    return it != record.end() && it->is_boolean() && !it->get<bool>();
}

std::mt19937& coinRandom() {
    // Seeded once at the first use and then shared by all coins.
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// The task progress of an own hand (three of a kind, straight flush).
void raiseHandTask(int type) {
    if (type == CT::CT_BAO_ZI) Net.dispatchEvent(NetConnection::TASKEVENT, {{"taskType", 1}, {"cardType", 6}});
    if (type == CT::CT_SHUN_JIN) Net.dispatchEvent(NetConnection::TASKEVENT, {{"taskType", 4}, {"cardType", 5}});
}

void toLostFace(const std::shared_ptr<engine::Sprite>& card) { card->setTexture(kLostFrame, TableUtils::CARD_SIZE); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dealing

void sendCards(LayerTable& t, const std::vector<int>& chair, int bankerPos) {
    LayerTableView::updateBanker(t, TableGlobalFun::posToLocation(bankerPos));
    // A deal still running is stopped first, otherwise two sequences would feed the same fan and
    // seats.
    stopSendCards(t);
    // The layer owns the action, so a strong pointer in the steps would keep the layer alive
    // through its own action. Once the layer is gone, a step does nothing.
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    auto call = [weak](std::function<void(LayerTable&)> step) -> engine::FiniteTimeActionPtr {
        return engine::CallFunc::create([weak, step] {
            if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) step(*self);
        });
    };
    std::vector<engine::FiniteTimeActionPtr> steps;
    for (int index = 1; index <= kFanCards; ++index) {
        steps.push_back(call([index](LayerTable& l) { l.addCard(index); }));
        steps.push_back(engine::DelayTime::create(kDealGap));
    }
    steps.push_back(engine::DelayTime::create(kDealPause));
    // Each round gives one card to each location in the order of `chair`, so nobody gets a second
    // card before all have had their first.
    for (int round = 0; round < 3; ++round) {
        for (int location : chair) {
            steps.push_back(call([location](LayerTable& l) { l.dispatchCard(location); }));
            steps.push_back(engine::DelayTime::create(kDispatchGap));
        }
        steps.push_back(engine::DelayTime::create(kRoundPause));
    }
    steps.push_back(engine::DelayTime::create(kDealPause));
    // stopAllActions reaches the actions of the layer itself only; the last cards finish their
    // flights, since those run on the card nodes.
    steps.push_back(call([](LayerTable& l) {
        l.sendCardsFinish();
        l.stopAllActions();
    }));
    // Kept so that stopSendCards can break off the deal.
    t.sendCardsaction = t.runAction(engine::Sequence::create(std::move(steps)));
}

void stopSendCards(LayerTable& t) {
    if (t.sendCardsaction) t.stopAction(t.sendCardsaction);
    t.sendCardsaction = nullptr;
}

void addCard(LayerTable& t, int index) {
    if (!onTable() || !t.cardNode) return;
    auto card = newCard(kBackFrame);
    card->setScale(kFanScale);
    // Index 10 is upright, and each step from it turns the card by 2 degrees. The angle also
    // places it on an arc: index 10 lands about 5 points right of the centre and 100 above, index
    // 1 with -18 degrees about 122 right and 120 above.
    const float r = static_cast<float>((index - 10) * 2);
    const double a = (270.0 - r) * 3.14 / 180;
    const engine::Vec2 c = centre();
    card->setRotation(r);
    card->setPosition(c.x + 380 * static_cast<float>(std::cos(a)) + 5, c.y + 400 * static_cast<float>(std::sin(a)) + 500);
    // The index serves as z-order and tag, so later cards cover earlier ones.
    t.cardNode->addChild(card, index, index);
    t.undispatchCards.push_back(card);
}

void dispatchCard(LayerTable& t, int location) {
    if (!onTable() || !t.cardNode || refused(location, "a dealt card")) return;
    // A seat that left during the deal gets nothing; its card stays in the fan.
    if (!TableUtils::seatRecord(t, location) || t.undispatchCards.empty()) return;
    utils::playSound(kDealSound);
    // The last card added lies on top of the fan, so the deal takes from the top down.
    engine::NodePtr card = t.undispatchCards.back();
    t.undispatchCards.pop_back();
    auto& cards = cardsOf(t, location);
    cards.push_back(card);
    // Counted after the push, so the first card of a seat gets slot 1, and k later becomes its
    // z-order.
    const int k = static_cast<int>(cards.size());
    // Without a slot the card stays where it is and only turns and scales.
    const engine::Vec2 to = slot(t, location, k, false).value_or(card->position());
    card->runAction(engine::Spawn::create({engine::EaseOut(engine::MoveTo::create(kDispatchFlight, to), 0.8),
                                           engine::RotateTo::create(kDispatchFlight, 0),
                                           engine::ScaleTo::create(kDispatchFlight, seatScale(location))}));
    // The action belongs to the card, so it holds the card weakly to avoid a cycle.
    std::weak_ptr<engine::Node> weakCard = card;
    auto reorder = engine::CallFunc::create([weakCard, k] {
        if (auto c = weakCard.lock()) c->setLocalZOrder(k);
    });
    card->runAction(engine::Sequence::create({engine::DelayTime::create(kDispatchReorder), reorder}));
}

void sendCardsFinish(LayerTable& t) {
    if (!onTable()) return;
    game.inAnimal = false;
    game.inStarAnimal = false;
    t.setGiveUpBtnEnabled(true);
    t.setSeeCardBtnEnabled(true);
    // The sequence is in its last step here, so there is no deal left for stopSendCards to stop.
    t.sendCardsaction = nullptr;
    // Fan cards nobody received leave the table; the dealt ones were taken off this list by
    // dispatchCard.
    for (const engine::NodePtr& card : t.undispatchCards)
        if (card) card->removeFromParent();
    t.undispatchCards.clear();
    // An own record without a game state counts as not playing, so the buttons stay away.
    if (TableUtils::isInPlayingStatus(stateOf(game.player)).value_or(false)) t.showOperateBtns(true);
    t.onPlayerTurn(t.actorLocation);
    // The hands are drawn last, when the cards they turn over have been dealt. The index is the
    // seat position, which posToLocation turns into a screen location; seats without one are
    // skipped.
    if (!t.allCards.is_array()) return;
    for (std::size_t seat = 0; seat < t.allCards.size() && seat < LayerTable::kSeats; ++seat) {
        const json& hand = t.allCards[seat];
        if (!hand.is_array() || hand.empty()) continue;
        const int location = TableGlobalFun::posToLocation(static_cast<double>(seat));
        if (location != LayerTable::INVALID) showCards(t, location, hand);
    }
}

void addPlayerCard(LayerTable& t, int location) {
    if (refused(location, "three cards") || !t.cardNode) return;
    // The cards are appended to what the seat already holds, so the seat must be empty beforehand
    // for slots and entries to match.
    auto& cards = cardsOf(t, location);
    for (int i = 1; i <= 3; ++i) {
        const auto at = slot(t, location, i, false);
        // Only the card without a place is left out; the others are still made.
        if (!at) {
            ENGINE_LOG(Warn) << "table cards: no place for card " << i << " of location " << location;
            continue;
        }
        auto card = newCard(kBackFrame);
        card->setPosition(*at);
        card->setScale(seatScale(location));
        t.cardNode->addChild(card, i);
        cards.push_back(card);
    }
}

// ---------------------------------------------------------------------------------------------
// Showing cards

void showCards(LayerTable& t, int location, const json& hand) {
    // An empty hand or a location below 1 is passed over silently, while one above the seats is
    // logged by the next check.
    if (!hand.is_array() || hand.empty() || location < 1) return;
    if (refused(location, "a hand")) return;
    // The label goes before the hand is examined, so it is gone even when the hand turns out
    // unusable.
    removeCardStatus(t, location);
    const std::optional<json> sorted = utils::sortCardType(hand);
    if (!sorted) {
        ENGINE_LOG(Warn) << "table cards: the hand " << engine::jsonText(hand) << " of location " << location
                         << " is not three cards; nothing shown";
        return;
    }
    auto& cards = cardsOf(t, location);
    // Faces go onto the cards already lying there; a seat with fewer than three shows only as
    // many.
    for (std::size_t i = 0; i < 3 && i < cards.size(); ++i) {
        const int byte = byteAt(*sorted, i);
        if (byte == 0) continue;  // not shown
        auto card = asSprite(cards[i]);
        if (!card) continue;
        if (!drawableCard(byte)) {
            ENGINE_LOG(Warn) << "table cards: card byte " << byte << " of location " << location
                             << " names no card; it stays face down";
            continue;
        }
        // Shown cards have places of their own, so the card is moved as well as turned over.
        if (const auto at = slot(t, location, static_cast<int>(i) + 1, true)) card->setPosition(*at);
        card->setTexture("#" + TableUtils::getCardSpriteFrameName(byte), TableUtils::CARD_SIZE);
        card->setRotation(0);
    }
    // The first three entries are the cards and the fourth, if present, is the hand type. With
    // three entries the faces are shown and the work ends here.
    if (sorted->size() < 4) return;
    const int type = byteAt(*sorted, 3);
    if (!knownHandType(type)) {
        ENGINE_LOG(Warn) << "table cards: hand type " << type << " of location " << location << " is unknown";
        return;
    }
    if (location == LayerTable::kOwnLocation) raiseHandTask(type);
}

void showSeeCard(LayerTable& t, int location, const json& cards) {
    if (refused(location, "a look")) return;
    if (location == LayerTable::kOwnLocation) {
        // A repeated own look would otherwise raise the hand task again in showCards.
        if (t.hadOperate == kEchoLook) return;
        json own = cards;
        // When the message brings no cards, the own hand is taken from `myCards` of the table
        // info.
        if (!own.is_array() || own.empty()) own = t.tableInfo().value("myCards", json());
        game.myTableCards.clear();
        if (own.is_array())
            for (const json& card : own) game.myTableCards.push_back(engine::wholeNumberAs<int>(card).value_or(0));
        // With no cards known, hadOperate goes back to 0 so that a later call can still show them.
        // The seat record stays unchanged.
        if (game.myTableCards.empty()) {
            t.hadOperate = 0;
            return;
        }
        t.hadOperate = kEchoLook;
        t.setSeeCardBtnEnabled(false);
        showCards(t, location, own);
    } else {
        showCardStatus(t, location, "see");
    }
    // This state is what playCardToLose later reads to leave a looked own hand face up.
    if (json* record = TableUtils::seatRecord(t, location)) {
        (*record)["isBlind"] = false;
        (*record)["gameState"] = PS::LOOKCARD;
    }
    t.showOperateTip(location, "seeCard");
}

void showGiveUp(LayerTable& t, int location) {
    if (refused(location, "a give-up")) return;
    if (location == LayerTable::kOwnLocation) {
        // The progress is hidden before the check for a repeat, so a second give-up still clears
        // it.
        if (t.myProgress) {
            t.myProgress->setVisible(false);
            t.myProgress->stopAllActions();
        }
        if (t.hadOperate == kEchoGiveUp) return;
        t.hadOperate = kEchoGiveUp;
        t.hideOperateBtns();
    }
    t.stopWaitOperate(location);
    // Must run before the record becomes GIVE_UP: it looks for LOOKCARD there, and would otherwise
    // cover an own hand the player has looked at.
    playCardToLose(t, location, true);
    if (json* record = TableUtils::seatRecord(t, location)) (*record)["gameState"] = PS::GIVE_UP;
    t.showOperateTip(location, "giveup");
    showCardStatus(t, location, "giveup");
}

void playCardToLose(LayerTable& t, int location, bool animate) {
    if (refused(location, "the lost face")) return;
    const json* record = TableUtils::seatRecord(t, location);
    // A looked own hand keeps its faces and places.
    if (location == LayerTable::kOwnLocation && record && stateOf(*record) == PS::LOOKCARD) return;
    auto& cards = cardsOf(t, location);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        auto card = asSprite(cards[i]);
        if (!card) continue;
        // The face changes even when the seat has no place for the card; only the move is skipped
        // then.
        toLostFace(card);
        const auto at = slot(t, location, static_cast<int>(i) + 1, false);
        if (!at) continue;
        if (!animate) {
            card->setPosition(*at);
            continue;
        }
        // A turned card straightens for 0.2 s, waits 0.2 s and slides for 0.2 s, 0.6 s in all. An
        // upright one slides at once.
        if (card->rotation() != 0)
            card->runAction(engine::Sequence::create({engine::RotateTo::create(kLoseTurn, 0),
                                                      engine::DelayTime::create(kLoseTurn),
                                                      engine::MoveTo::create(kLoseTurn, *at)}));
        else
            card->runAction(engine::MoveTo::create(kLoseTurn, *at));
    }
}

// Unlike playCardToLose this leaves the cards where they are and does not spare a looked own hand,
// so the caller has to check for that. A seat without a record is left alone.
void setCardToLoseStatus(LayerTable& t, int location, bool animate) {
    if (refused(location, "the lost face") || !TableUtils::seatRecord(t, location)) return;
    for (const engine::NodePtr& node : cardsOf(t, location)) {
        auto card = asSprite(node);
        if (!card) continue;
        toLostFace(card);
        if (animate)
            card->runAction(engine::RotateTo::create(kLoseTurn, 0));
        else
            card->setRotation(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Status labels

int getCardStatusTag(int location) { return 100 * location + 11; }

void showCardStatus(LayerTable& t, int location, const std::string& status) {
    if (refused(location, "a card status")) return;
    // The old label goes first, so a seat has at most one, and an unknown status or a seat without
    // cards ends with none.
    removeCardStatus(t, location);
    if (!t.cardStatusNode || !TableUtils::seatRecord(t, location) || cardsOf(t, location).empty()) return;
    const char* frame = nullptr;
    for (const auto& [name, image] : kStatusFrames)
        if (status == name) frame = image;
    if (!frame) {
        ENGINE_LOG(Warn) << "table cards: no card status \"" << status << "\"";
        return;
    }
    // The label is centred on the middle card, slot 2 of the unshown places.
    auto at = slot(t, location, 2, false);
    if (!at) return;
    // Once hands have come in as a list, the label moves 25 points down from that place.
    if (t.allCards.is_array()) at->y -= kStatusBelow;
    auto label = engine::Sprite::create(frame, kStatusSize);
    label->setPosition(*at);
    t.cardStatusNode->addChild(label, kStatusZ, getCardStatusTag(location));
}

void removeCardStatus(LayerTable& t, int location) {
    if (t.cardStatusNode) t.cardStatusNode->removeChildByTag(getCardStatusTag(location));
}

void removeAllCardStatus(LayerTable& t) {
    if (t.cardStatusNode) t.cardStatusNode->removeAllChildren();
}

// ---------------------------------------------------------------------------------------------
// End of a compare

void afterComparePlay(LayerTable& t, int location1, int location2, int loser) {
    if (refused(loser, "the end of a compare")) return;
    // When the loser is location2, or neither of the two, location1 is taken as the winner.
    const int winner = loser == location1 ? location2 : location1;
    if (loser == LayerTable::kOwnLocation) utils::playSound(kCompareLoseSound);
    const json* loserRecord = TableUtils::seatRecord(t, loser);
    // The own player who has looked keeps seeing the hand after losing; any other loser gets the
    // lost face.
    const bool keepFaces = loser == LayerTable::kOwnLocation && loserRecord && looked(*loserRecord);
    if (!keepFaces) setCardToLoseStatus(t, loser, false);
    for (int location : {loser, winner}) {
        if (!TableUtils::isSeatLocation(location)) continue;  // that side is skipped
        // Both sides' cards are made visible again, whether or not their faces changed.
        for (const engine::NodePtr& card : cardsOf(t, location))
            if (card) card->setVisible(true);
    }
    showCardStatus(t, loser, "lose");
    // With isEndAction set, the cards and the label are done, but the seat is not dimmed and the
    // buttons stay as they are.
    if (t.isEndAction) return;
    TableUtils::setPlayerBtnState(t, loser, Constants::OPACITY::HALFTRANSPARENT);
    if (loser != LayerTable::kOwnLocation) return;
    // The table change is offered only while more than one player is still in the hand.
    if (TableUtils::getPlayingCount(t) > 1) t.showTableChangeBtn();
    t.hideOperateBtns();
}

// ---------------------------------------------------------------------------------------------
// Winner display

void playerWin(LayerTable& t, int location, std::int64_t winVm) {
    // Without a stored target position nothing of the display appears, not even the amount or the
    // border.
    if (!t.lastWinLocationPos || refused(location, "the winner display")) return;
    const engine::Vec2 to = *t.lastWinLocationPos;
    // Seconds per point, so the flight time grows with the distance: a chip 300 points away takes
    // 0.9 s to the own seat and 0.6 s to another.
    const double perPoint = location == LayerTable::kOwnLocation ? 0.003 : 0.002;
    if (t.chipNode) {
        // A copy is sorted, so the node's own child list keeps its order. Chips with higher tags
        // get their action first, and equal tags stay in drawing order.
        std::vector<engine::NodePtr> chips(t.chipNode->children().begin(), t.chipNode->children().end());
        std::stable_sort(chips.begin(), chips.end(), [](const engine::NodePtr& a, const engine::NodePtr& b) {
            return a->tag() > b->tag();
        });
        for (const engine::NodePtr& chip : chips) {
            const engine::Vec2 from = chip->position();
            const double distance = std::hypot(to.x - from.x, to.y - from.y);
            chip->runAction(engine::Sequence::create(
                {engine::MoveTo::create(distance * perPoint, to), engine::RemoveSelf::create()}));
        }
    }
    showWinVm(t, location, winVm);
    if (TableUtils::seatRecord(t, location)) showWinBorder(t, location);
    if (location == LayerTable::kOwnLocation) playWinAct(t);
}

void showWinVm(LayerTable& t, int location, std::int64_t winVm) {
    (void)winVm;  // the label shows the pot
    if (refused(location, "the win amount")) return;
    const std::int64_t pot = utils::wholeField(t.tableInfo(), "tableVm").value_or(0);
    // A missing or unreadable pot counts as 0 and shows no label.
    if (pot < 1) return;
    const auto seatAt = game.playerPositions.find(location);
    if (seatAt == game.playerPositions.end()) return;
    // The last argument names the first glyph of the image, so '+' is glyph 0 and '0', five codes
    // later, is glyph 5.
    auto label = engine::LabelAtlas::create("+" + std::to_string(pot), kWinDigits, kWinGlyphWidth, kWinGlyphHeight, '+');
    engine::Vec2 at = seatAt->second;
    // Locations 1 and 2 anchor the label at its right edge, so a long number grows to the left; 3
    // and 4 anchor at the left edge and grow to the right.
    if (location <= 2) {
        at = {at.x - 40, at.y + 30};
        label->setAnchorPoint({1, 0});
    } else if (location <= 4) {
        at = {at.x + 40, at.y + 30};
        label->setAnchorPoint({0, 0});
    } else {
        at = {at.x - 200, at.y + 40};
    }
    label->setPosition(at);
    // It rises 10 points in 0.5 s, rests for 1.3 s and is gone after 1.8 s.
    label->runAction(engine::Sequence::create({engine::MoveBy::create(0.5, {0, 10}), engine::DelayTime::create(1.3),
                                               engine::RemoveSelf::create()}));
    t.addChild(label, kWinVmZ);
}

void showWinBorder(LayerTable& t, int location) {
    if (refused(location, "the winner border")) return;
    // There is one tag for the border, so the old one goes first and at most one seat is framed.
    removeWinBorder(t);
    const auto seatAt = game.playerPositions.find(location);
    if (seatAt == game.playerPositions.end()) return;
    const bool own = location == LayerTable::kOwnLocation;
    auto border = engine::Sprite::create(own ? "#table_win_border2.png" : "#table_win_border.png",
                                         own ? kOwnBorderSize : kBorderSize);
    border->setPosition(seatAt->second);
    t.addChild(border, kWinBorderZ, TAG::WIN_BORDER);
}

void removeWinBorder(LayerTable& t) { t.removeChildByTag(TAG::WIN_BORDER); }

void playWinAct(LayerTable& t) {
    const engine::Vec2 c = centre();
    auto node = engine::Node::create();
    auto chest = engine::Sprite::create("#chestbox.png", kChestSize);
    chest->setPosition(c.x, c.y - 110);
    // Chest 1, sparks and coins 2, lid 3: the coins appear in front of the chest but behind its
    // lid.
    node->addChild(chest, 1);
    auto lid = engine::Sprite::create("#chestbox2.png", kChestSize);
    lid->setPosition(c.x, c.y - 110);
    node->addChild(lid, 3);
    auto sparks = engine::ParticleSystem::create("texture/common/coin01.plist");
    sparks->setPosition(c.x + 5, screen().height - 80);
    node->addChild(sparks, 2);
    utils::playSound(kWinGoldSound);

    // The steps run on this node, so they hold it weakly; a strong pointer would tie the node to
    // its own action.
    std::weak_ptr<engine::Node> weakNode = node;
    std::vector<engine::FiniteTimeActionPtr> steps{engine::DelayTime::create(0.9)};
    for (int i = 1; i <= kCoins; ++i) {
        steps.push_back(engine::DelayTime::create(0.1));
        steps.push_back(engine::CallFunc::create([weakNode, c] {
            auto holder = weakNode.lock();
            if (!holder) return;
            const int a = std::uniform_int_distribution<int>(1, 10)(coinRandom());
            const int b = std::uniform_int_distribution<int>(1, 4)(coinRandom());
            auto coin = engine::Sprite::create("texture/common/p_jb2.png", {30, 30});
            coin->setScale(0.9f);
            // With a from 1 to 10 the coin lands between 34 points right and 20 left of the
            // centre; with b from 1 to 4 it lies 133 to 124 points below.
            coin->setPosition(c.x + 10 - static_cast<float>(a - 5) * 6, c.y - 130 + static_cast<float>(b - 2) * 3);
            holder->addChild(coin, 2);
        }));
    }
    // The last coin comes 2.1 s after the start; the node goes 2.3 s after the coins began.
    steps.push_back(engine::DelayTime::create(kWinActLength - 0.9 - 0.1 * kCoins));
    steps.push_back(engine::RemoveSelf::create());
    node->runAction(engine::Sequence::create(std::move(steps)));
    t.addChild(node, kWinActZ);
}

// ---------------------------------------------------------------------------------------------
// Clearing

void cleanTable(LayerTable& t) {
    // Further calls do nothing as long as isClean stays set.
    if (t.isClean) return;
    removeAllPlayerCard(t);
    // This also ends a running deal, which would otherwise go on adding cards to the emptied
    // table; its handle is therefore cleared next.
    t.stopAllActions();
    t.sendCardsaction = nullptr;
    removeWinBorder(t);
    if (t.compareAnimation) t.compareAnimation->setVisible(false);
    t.removeChildByTag(TAG::ALLIN);
    t.removeChildByTag(TAG::POP_VIEW);
    // Takes what the seat lists did not hold, such as the fan cards not yet dealt.
    if (t.cardNode) t.cardNode->removeAllChildren();
    if (t.chipNode) t.chipNode->removeAllChildren();
    // The list still holds the removed fan cards, and dispatchCard would hand them out again.
    t.undispatchCards.clear();
    t.hideTurnTimers();
    t.isClean = true;
    t.curRound = 0;
    t.updateGameInfoBoard();
}

void removeAllPlayerCard(LayerTable& t) {
    for (int location = 1; location <= LayerTable::kSeats; ++location) removePlayerCard(t, location);
}

void removePlayerCard(LayerTable& t, int location) {
    if (refused(location, "removing cards")) return;
    auto& cards = cardsOf(t, location);
    // showCardStatus draws no label for a seat without cards, so there is normally none to remove
    // here.
    if (cards.empty()) return;
    // A card may already have left its node, so the parent is checked first.
    for (const engine::NodePtr& card : cards)
        if (card && card->parent()) card->removeFromParent();
    removeCardStatus(t, location);
    cards.clear();
}

}  // namespace TableCards
