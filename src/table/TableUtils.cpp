/*
 * Answers questions about the five seats, works out where cards and marks go, and makes small
 * changes to the seat views. Seat data is reached through seatRecord, which turns a bad location
 * or a record that is no object into nullptr, so counts and searches simply skip such seats.
 * Functions that change a seat's look go through seatView instead and do nothing when its nodes
 * are missing. Nothing is stored here: the input comes from the arguments, the layer and game.
 */
#include "table/TableUtils.h"

#include <algorithm>
#include <array>
#include <memory>

#include "Constants.h"
#include "MainLayer.h"
#include "Tag.h"
#include "dialog/UINetTip.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "game.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/Sound.h"

namespace TableUtils {
namespace {

namespace S = Constants::PLAYER_GAME_STATE;
// The ascending order matters: searches return the first match, which is therefore the lowest
// location.
constexpr std::array<int, 5> kLocations = {1, 2, 3, 4, 5};

std::optional<int> stateOf(const nlohmann::json& record) {
    if (!record.is_object()) return std::nullopt;
    auto it = record.find("gameState");
    if (it == record.end()) return std::nullopt;
    return engine::narrowed<int>(engine::wholeNumber(*it));
}

// Accepts nullptr so that the result of seatRecord can be passed straight in. An empty seat or a
// missing gameState matches no state.
bool stateIs(const nlohmann::json* record, std::initializer_list<int> states) {
    if (!record) return false;
    auto state = stateOf(*record);
    return state && std::find(states.begin(), states.end(), *state) != states.end();
}

// pred is only called with an existing object record, so it needs no checks of its own; a pred
// that returns true counts the occupied seats.
template <typename Pred>
int countSeats(MainLayer& layer, Pred pred) {
    int n = 0;
    for (int location : kLocations) {
        if (auto* record = seatRecord(layer, location); record && pred(*record)) ++n;
    }
    return n;
}

std::optional<engine::Vec2> seatPosition(int location) {
    auto it = game.playerPositions.find(location);
    if (it == game.playerPositions.end()) return std::nullopt;
    return it->second;
}

// The seat button of a location and its avatar, when both exist.
struct SeatView {
    engine::NodePtr button;
    engine::NodePtr avatar;
};

// Gives both nodes or nothing, so one test is enough for the callers.
std::optional<SeatView> seatView(MainLayer& layer, int location) {
    if (!layer.playerNode) return std::nullopt;
    auto button = layer.playerNode->getChildByTag(location);
    if (!button) return std::nullopt;
    auto avatar = button->getChildByTag(TAG::PLAYER_ICON);
    if (!avatar) return std::nullopt;
    return SeatView{button, avatar};
}

}  // namespace

nlohmann::json* seatRecord(MainLayer& layer, int location) {
    if (!isSeatLocation(location)) return nullptr;
    nlohmann::json* record = layer.seat(location);
    return record && record->is_object() ? record : nullptr;
}

// ---- counts and lookups

int getPlayingCount(MainLayer& layer) {
    return countSeats(layer, [](const nlohmann::json& r) { return stateIs(&r, {S::PLAYING, S::LOOKCARD, S::ALLIN}); });
}

// An empty result means the players are not known, which differs from 0, where nobody is ready.
std::optional<int> getReadyCount(MainLayer& layer) {
    if (!layer.players.is_object()) return std::nullopt;
    return countSeats(layer, [](const nlohmann::json& r) { return stateIs(&r, {S::READY}); });
}

int getTablePlayerCount(MainLayer& layer) {
    return countSeats(layer, [](const nlohmann::json&) { return true; });
}

nlohmann::json* getPlayerByUid(MainLayer& layer, const nlohmann::json& uid) {
    auto wanted = engine::wholeNumber(uid);
    if (!wanted) return nullptr;
    for (int location : kLocations) {
        auto* record = seatRecord(layer, location);
        if (!record) continue;
        auto it = record->find("uid");
        // wanted holds a value here, so a stored uid that does not convert to a whole number gives
        // an empty result and cannot match.
        if (it != record->end() && engine::wholeNumber(*it) == wanted) return record;
    }
    return nullptr;
}

std::optional<int> getAllInTargetLocation(MainLayer& layer, int location) {
    for (int other : kLocations) {
        // The seat itself is left out, and so are all-in players. If the others are all in, folded
        // or absent, the result is empty.
        if (other != location && stateIs(seatRecord(layer, other), {S::PLAYING, S::LOOKCARD})) return other;
    }
    return std::nullopt;
}

// With steps 100, 500, 1000 an amount of 500 gives 2. A result of 1 can mean either the first step
// or no match, so callers cannot tell the two apart.
int getVmIndex(std::int64_t amount, const nlohmann::json& steps) {
    if (!steps.is_array()) return 1;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        // Whole numbers are compared as integers because a double no longer tells neighbours apart
        // above 2^53. A step written as 500.0 still matches 500, and one that is no number is
        // skipped.
        const bool equal = step.is_number_integer() ? engine::wholeNumber(step) == amount
                                                    : step.is_number() && step.get<double>() == static_cast<double>(amount);
        if (equal) return static_cast<int>(i) + 1;
    }
    return 1;
}

bool isMe(int location) { return location == 5; }

std::optional<bool> isInPlayingStatus(std::optional<int> seatState) {
    if (!seatState) return std::nullopt;
    return *seatState == S::PLAYING || *seatState == S::LOOKCARD || *seatState == S::ALLIN;
}

// ---- positions

std::optional<engine::Vec2> getBankerPosition(MainLayer& layer, int location) {
    (void)layer;
    auto p = seatPosition(location);
    if (!p || !isSeatLocation(location)) return std::nullopt;
    // The mark goes 60 to the left for seats 1 and 2, 60 to the right for 3 and 4, and 114 to the
    // right for the own seat.
    const float dx = location <= 2 ? -60.0f : location <= 4 ? 60.0f : 114.0f;
    return engine::Vec2{p->x + dx, p->y + 60};
}

// For seats 1 and 2 the face-down cards lie 125, 110 and 95 left of the seat for i = 1, 2, 3;
// shown, they lie at 142.5, 117.5 and 92.5. Seats 3 and 4 mirror this to the right, with card 1
// nearest the seat. The own cards sit at -67, 0 and 67, 83 above the seat, whether shown or not.
std::optional<engine::Vec2> getCardPos(MainLayer& layer, int location, int i, bool isShown) {
    if (!layer.playerNode) return std::nullopt;
    auto p = seatPosition(location);
    if (!p || !isSeatLocation(location)) return std::nullopt;
    const float d = isShown ? 25.0f : 15.0f;
    const float s = isShown ? -1.0f : 0.0f;
    if (location <= 2) return engine::Vec2{p->x - 80 - (4 - i) * d - s * d / 2, p->y};
    if (location <= 4) return engine::Vec2{p->x + 80 + i * d + s * d / 2, p->y};
    return engine::Vec2{p->x + (i - 2) * 67.0f, p->y + 83};
}

engine::Vec2 getBankerCardPos(float scaley, int location, int i) {
    const auto size = engine::Director::instance().visibleSize();
    const float cx = size.width / 2, cy = size.height / 2;
    if (location == 5) return {cx + 50.0f * i + 40, cy + 170};
    // Only the distance between areas follows scaley; the 30 between cards is fixed. With scaley
    // 1, card 2 of area 2 lies at 60 - 412 + 280 = 72 left of the centre.
    return {cx + 30.0f * i - 412 * scaley + 140 * location * scaley, cy - 120};
}

// ---- dealing order

std::vector<int> pointSort(std::vector<int>& locations, int bankerLocation) {
    std::sort(locations.begin(), locations.end());
    // For locations 4, 1, 5, 2 and banker 3, the sorted list 1, 2, 4, 5 splits at 4 and the result
    // is 4, 5, 1, 2. If the banker is above every entry the split is at the end, and the order
    // starts with the lowest.
    auto split = std::lower_bound(locations.begin(), locations.end(), bankerLocation);
    std::vector<int> order(split, locations.end());
    order.insert(order.end(), locations.begin(), split);
    return order;
}

// ---- views and sounds

engine::SpriteFramePtr getCardSpriteFrame(int cardByte) { return utils::getCardSpriteFrame(cardByte); }

std::string getCardSpriteFrameName(int cardByte) {
    return utils::cardFrameName(utils::getCardValue(cardByte), utils::getCardColor(cardByte));
}

void setPlayerBtnState(MainLayer& layer, int location, int opacity) {
    auto view = seatView(layer, location);
    if (!view) return;
    // Clamped before the cast, because a value such as 256 would wrap round to 0 in a byte.
    view->avatar->setOpacity(static_cast<std::uint8_t>(std::clamp(opacity, 0, 255)));
    if (!isMe(location) || !layer.waitingNextLabel) return;
    // Without a record for the own seat the label keeps its present state.
    if (auto* record = seatRecord(layer, location)) {
        layer.waitingNextLabel->setVisible(layer.inPlaying && stateIs(record, {S::WATCHING}));
    }
}

void updatePlayerNetState(MainLayer& layer, int location, bool add) {
    auto view = seatView(layer, location);
    if (!view) return;
    auto& button = *view->button;
    if (add) {
        // The check keeps repeated off-line reports from stacking marks on one another.
        if (!button.getChildByTag(TAG::OFF_LINE_ICON)) {
            auto icon = engine::Sprite::create(OFF_LINE_ICON_FILE);
            icon->setPosition(-70, 25);
            button.addChild(icon, OFF_LINE_ICON_Z, TAG::OFF_LINE_ICON);
        }
    } else {
        button.removeChildByTag(TAG::OFF_LINE_ICON);
    }
    if (!isMe(location)) return;
    MainLayerPtr current = game.curLayer;
    if (!current) return;
    auto overlay = current->getChildByTag(TAG::NOTICE_LOST_CONNECT);
    // The overlay is looked up by its tag, so repeated calls neither add a second one nor remove
    // one that is not there.
    if (add && !overlay) {
        current->addChild(UINetTip::create(), NET_TIP_Z, TAG::NOTICE_LOST_CONNECT);
    } else if (!add && overlay) {
        current->removeChild(overlay);
    }
}

void updatePlayerBtnImg(MainLayer& layer, int location) {
    auto view = seatView(layer, location);
    if (!view) {
        ENGINE_LOG(Info) << "updatePlayerBtnImg: no seat view at location " << location;
        return;
    }
    auto* record = seatRecord(layer, location);
    auto avatar = std::dynamic_pointer_cast<engine::Sprite>(view->avatar);
    if (!record || !avatar) return;
    const std::string path = utils::getTableAvatar(*record);
    // The avatar node shows the file once loaded; later calls leave it alone.
    if (path.empty() || avatar->source() == path || !engine::FileUtils::shared().exists(path)) return;
    // The width is read before the texture changes, since the new file can bring another size. The
    // scale then keeps the width on screen: 80 wide at scale 1 with a 160 wide file gives 0.5.
    const auto size = avatar->contentSize();
    avatar->setTexture(path);
    if (size.width > 0 && avatar->contentSize().width > 0)
        avatar->setScale(avatar->scaleX() * size.width / avatar->contentSize().width);
}

std::string getGenderStr(const nlohmann::json& gender) {
    // Only a real number counts: 1 and 1.0 give "m", while the string "1" gives "f".
    return gender.is_number() && gender.get<double>() == 1 ? "m" : "f";
}

void playOperateSelfTimeEffect() { utils::playSound(SELF_TIME_SOUND); }

void playOperateWaitEffect(MainLayer& layer) {
    if (!layer.myProgress) return;
    // The callback belongs to the ring itself, so resting the ring in TableTurn silences it.
    // Without a ring no sound is scheduled.
    layer.myProgress->schedule([](double) { utils::playSound(WAIT_TIME_SOUND); }, 1.0);
}

std::string transform(std::int64_t amount) {
    auto inUnit = [](std::int64_t a, std::int64_t unit, const char* name) {
        // Whole units first, then the tenth of the rest: a * 10 would overflow near the limit.
        std::string text = std::to_string(a / unit);
        // The tenth is cut, not rounded: 1999 gives "1.9千". Any remainder adds a digit, so 10050
        // becomes "1.0万" while 10000 stays "1万".
        if (a % unit != 0) text += "." + std::to_string(a % unit * 10 / unit);
        return text + name;
    };
    // The larger unit is tested first, as such amounts would pass the second test too. Negative
    // amounts reach neither and are printed in full.
    if (amount >= 10000) return inUnit(amount, 10000, "万");
    if (amount >= 1000) return inUnit(amount, 1000, "千");
    return std::to_string(amount);
}

}  // namespace TableUtils
