/*
 * Runs the card table's screen: it loads the room into its fields, builds desk, board, seats and
 * buttons, and resets them between hands. create() calls build(), which goes through
 * initTableData() to initData(), where the seats are filled before their views are drawn. The own
 * player lives in game.player and the others in players, and seat() hides that difference. Most of
 * the remaining members pass the layer on to the Table modules, which work on its fields. Network
 * events arrive through listeners that onExit() or the destructor takes off again.
 */
#include "table/LayerTable.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include <engine/Audio.h>
#include <engine/Director.h>
#include <engine/Log.h>
#include <engine/TouchDispatcher.h>

#include "Constants.h"
#include "GlobalFunction.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "config_extend.h"
#include "dialog/DialogControlBack.h"
#include "dialog/LayerBackStay.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "table/LayerTableView.h"
#include "table/TableChat.h"
#include "table/TableChrome.h"
#include "table/TableTreasure.h"
#include "table/TableControl.h"
#include "table/TableChatBubbles.h"
#include "table/TableOperate.h"
#include "table/TableReady.h"
#include "table/TableTurn.h"
#include "table/TableSeats.h"
#include "table/TableUtils.h"
#include "user/PlayerInfoScreen.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/PlayRecord.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

// The table layer keeps these in the base the utilities and view functions read; a second field of the same name
// in the table layer would hide it from them.
#define TABLE_UTILS_READS(type, field) \
    static_assert(std::is_same_v<decltype(&LayerTable::field), type MainLayer::*>, "LayerTable hides " #field);
// The type of &LayerTable::field names the class that declares the field. An inherited field gives
// a pointer to a member of MainLayer, while one declared again in LayerTable would give a pointer
// to a member of LayerTable and stop the build.
TABLE_UTILS_READS(engine::NodePtr, playerNode)
TABLE_UTILS_READS(engine::NodePtr, myProgress)
TABLE_UTILS_READS(std::shared_ptr<engine::Label>, waitingNextLabel)
TABLE_UTILS_READS(bool, inPlaying)
TABLE_UTILS_READS(nlohmann::json, players)
TABLE_UTILS_READS(engine::NodePtr, cardStatusNode)
TABLE_UTILS_READS(engine::NodePtr, myCardTypeSp)
#undef TABLE_UTILS_READS

namespace {

using nlohmann::json;
namespace PS = Constants::PLAYER_GAME_STATE;

// Used by initData() and reInit() when the room record gives no round limits.
constexpr int kDefaultMinRound = 5;
constexpr int kDefaultMaxRound = 30;

// Sprite atlases the table's images come from.
constexpr const char* kAtlases[] = {
    "texture/pullslot/tigger", "texture/table/tables", "texture/chat_face_icon", "texture/table/tabless",
    "texture/table/tablemsg",  "texture/hall/halls",   "texture/chips",          "texture/cards",
    "texture/anim/anim_cmps",  "texture/chat/chats",   "texture/table/tablechrome"};

constexpr const char* kLobbyMusic = "audio/game_back.mp3";

// Images of the desk and the sizes they take while the image itself cannot tell.
constexpr const char* kBackgroundImage = "texture/table/table_bg.jpg";
constexpr const char* kDeskImage = "texture/table/table_table.png";
constexpr const char* kPotBackdropImage = "#table_vm_bg.png";
constexpr const char* kDealerImage = "#table_girl.png";
constexpr engine::Size kBackgroundSize{800, 480};
constexpr engine::Size kDeskSize{620, 300};
constexpr engine::Size kPotBackdropSize{180, 40};
constexpr engine::Size kDealerSize{110, 90};

// Info board
constexpr float kBoardFontSize = 18;
constexpr engine::Vec2 kCentre{0.5f, 0.5f};  // the board's labels are centred on their places
constexpr std::uint8_t kBoardOpacity = 125;
constexpr float kRoomNameSize = 12;
constexpr float kWaitingSize = 20;
constexpr const char* kPotDigits = "texture/common/num_yellow.png";
constexpr float kPotGlyphWidth = 21, kPotGlyphHeight = 28;
// The pot's glyph image starts at '+', so a digit's cell is counted from that character.
constexpr char kPotFirstGlyph = '+';

// Chip area: from (cx - 140, cy + 10), 280 x 55.
constexpr float kChipAreaLeft = 140, kChipAreaRise = 10, kChipAreaWidth = 280, kChipAreaHeight = 55;

// The number is read with 64 bits and cut to int, so this is for small fields such as round
// counts; gold amounts are read with wholeField() directly.
int wholeOr(const json& record, std::string_view field, std::int64_t fallback) {
    return static_cast<int>(utils::wholeField(record, field).value_or(fallback));
}

engine::Size screen() { return engine::Director::instance().visibleSize(); }

std::shared_ptr<engine::Label> boardLabel(const std::string& text, float size, engine::Vec2 at, engine::Vec2 anchor,
                                          std::uint8_t opacity) {
    auto label = display::newTTFLabel(text, size);
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    label->setOpacity(opacity);
    return label;
}

std::string roundsText(const char* pattern, int shown, int limit) {
    // Round 3 of 30 comes out as the pattern followed by 3/30.
    return std::string(pattern) + std::to_string(shown) + "/" + std::to_string(limit);
}

void removeChildren(const engine::NodePtr& overlay) {
    if (overlay) overlay->removeAllChildren();
}

}  // namespace

std::shared_ptr<LayerTable> LayerTable::create(bool bNotToRequest, bool reload) {
    (void)bNotToRequest;
    (void)reload;
    // The layer must be owned by a shared_ptr before build() runs, since the listeners and timers
    // made there take weak_from_this().
    auto layer = std::make_shared<LayerTable>();
    layer->build();
    return layer;
}

LayerTable::LayerTable() { setName("LayerTable"); }

// Covers a layer that is destroyed without having run onExit(). After onExit() the list is empty
// and this does nothing.
LayerTable::~LayerTable() { stopListening(); }

// ---------------------------------------------------------------------------------------------
// Building

void LayerTable::build() {
    // Frames nobody uses are freed by the engine's cache when their atlas is replaced.
    cardStatusNode = engine::Node::create();
    engine::Audio::shared().stopAllEffects();
    engine::Audio::shared().unloadEffect(kLobbyMusic);
    game.onPopup = nullptr;

    // The round controller reaches this layer through `curLayer` of game.
    listenOnNet();
    game.myInplaying = false;
    // The atlases are loaded before initTableData(), which makes sprites from their frames.
    for (const char* atlas : kAtlases)
        engine::SpriteFrameCache::instance().addSpriteFramesWithFile(std::string(atlas) + ".plist",
                                                                     std::string(atlas) + ".png");
    initTableData();
    clearAnimlLayer();
    addChild(cardStatusNode, kCardStatusZ);

    // Readies the player after a delay if no hand is running. The state is tested again when the
    // timer fires, because a hand may have started in between.
    if (game.gameState != Constants::TABLE_STATE::PLAYING) {
        std::weak_ptr<engine::Node> weak = weak_from_this();
        seatReady_ = NodeEx::setTimeout(
            *this,
            [weak] {
                auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock());
                if (self && game.gameState != Constants::TABLE_STATE::PLAYING) self->onReadyClick();
            },
            kAutoReadyDelay);
    }
    comparePosList = json::object();

    // Nothing of a previous table reaches this one.
    auto& scheduler = engine::Director::instance().scheduler();
    // Timers are stopped before the list is emptied, as the list holds the handles needed to stop
    // them.
    for (engine::TimerHandle timer : game.schedulerList) scheduler.unschedule(timer);
    game.schedulerList.clear();
    Net.recvBuffQue.clear();

    // Comes after initTableData(), which sets level_. Only private rooms keep a play record;
    // onExit() saves it under the same condition.
    if (level_ == Constants::ROOMID::PRIVATE) loadPlayRecord();
    game.payOther = {};
}

void LayerTable::initTableData() {
    // Set first, because tableInfo() picks the room record by level_.
    level_ = game.tableLevel;
    // room refers to the entry in game.rooms itself, while game.tableInfo gets its own value from
    // it.
    json& room = tableInfo();
    game.tableInfo = room;  // the protocol client keeps writing the room entry itself
    const auto type = utils::wholeField(room, "tableType");
    game.tableType = type ? std::optional<int>(static_cast<int>(*type)) : std::nullopt;
    game.expireTime = utils::wholeField(room, "expireTime");

    playerCardsSp = {};
    undispatchCards.clear();

    initData();
    // Comes after initData(), which replaces chipNode and sets chipArea.
    addTableChip(utils::wholeField(room, "tableVm").value_or(0));

    gameEnd = false;
    operateTime = 1;
    // Made only once, so running initTableData() again does not add a second listener and handle
    // one key press twice.
    if (!backKey_) {
        backKey_ = engine::KeyListener::create();
        std::weak_ptr<engine::Node> weak = weak_from_this();
        backKey_->onReleased = [weak](engine::KeyEvent::Key key) {
            // If the layer is gone the key counts as not handled.
            auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock());
            return self && self->onKeypadClicked(key);
        };
        addKeyListener(backKey_);
    }

    initDeskView();
    addHeaderBtns();
    addBroadcast();

    myAddChipsTag.clear();
    lastFollowTime = 0;

    addTreasureChest();
    GlobalFunction::onDelayCallBackFun();
}

// Fills the table's fields from the room record and rebuilds what depends on them. The order
// matters: players becomes an empty object before initPlayers() adds to it, and both playerNode
// and the view exist before initPlayerViews() draws the seats.
void LayerTable::initData() {
    const json& room = tableInfo();
    const std::optional<std::int64_t> totalVm = utils::wholeField(room, "totalVm");
    // The bet index is found from totalVm among the room's vmSteps; without a totalVm it starts at
    // 1.
    curVmIndex = totalVm ? TableUtils::getVmIndex(*totalVm, room.value("vmSteps", json())) : 1;
    betTimes.fill(1);
    allInVm = 0;
    curRound = wholeOr(room, "curRound", 0);
    lastWinLocation = 0;
    minRound = wholeOr(room, "minRound", kDefaultMinRound);
    maxRound = wholeOr(room, "maxRound", kDefaultMaxRound);
    // The type is tested first because get<std::string>() throws on anything that is no string. A
    // missing name leaves the label empty.
    roomName = room.is_object() && room.value("roomName", json()).is_string() ? room["roomName"].get<std::string>()
                                                                               : std::string();
    topCellVm = utils::wholeField(room, "topCellVm").value_or(0);

    players = json::object();
    if (!game.player.is_object()) game.player = json::object();
    // The own player only watches until the snapshot says otherwise; initPlayers() overwrites this
    // if the own entry carries a gameState.
    game.player["gameState"] = PS::WATCHING;

    stopGameStartTimeout();
    game.player["gamingVm"] = 0;
    game.player["location"] = kOwnLocation;

    initPlayers(game.roomUsers);

    bankerLocation = INVALID;
    actorLocation = INVALID;

    // The old node leaves with the seat views under it, so a second run does not draw seats on top
    // of the former ones.
    if (playerNode) playerNode->removeFromParent();
    playerNode = engine::Node::create();
    addChild(playerNode, kPlayerNodeZ);
    initView();
    initPlayerViews();
    updateOperateBtns(false);
}

// Sorts a snapshot of users into the own record and the other seats. Entries without a uid, with a
// seat outside 0 to 4 or for a place already filled are logged and skipped, so one bad entry does
// not lose the rest. An empty or missing list returns at once, without the warning about the own
// player.
void LayerTable::initPlayers(const json& playersData) {
    if (!playersData.is_array() || playersData.empty()) return;
    const std::optional<std::int64_t> me = utils::ownUid();
    bool ownPlaced = false;
    for (const json& entry : playersData) {
        const auto uid = utils::wholeField(entry, "uid");
        if (!uid) {
            ENGINE_LOG(Warn) << "table snapshot: a user without a uid is left out";
            continue;
        }
        const auto pos = utils::wholeField(entry, "pos");
        const bool validSeat = pos && *pos >= 0 && *pos < kSeats;
        // Without a known own uid no entry can match here, and each one is treated as another
        // player.
        if (me && *uid == *me) {
            if (ownPlaced) {
                ENGINE_LOG(Warn) << "table snapshot: the own player is listed twice; the second entry is left out";
                continue;
            }
            if (!validSeat) {
                ENGINE_LOG(Warn) << "table snapshot: the own player sits at seat " << pos.value_or(-1)
                                 << ", outside 0..4; the own seat keeps its record";
                continue;
            }
            // Set only after the seat was found valid, so an own entry with a bad seat does not
            // block a good one later in the list.
            ownPlaced = true;
            json& own = game.player;
            // Only these fields are taken over when present; the rest of game.player stays, since
            // that record holds more than the table sends. The other players' entries are copied
            // whole in placeOther().
            for (const char* field : {"vm", "gameState", "vipType"})
                if (entry.contains(field)) own[field] = entry[field];
            own["gamingVm"] = utils::wholeField(entry, "gamingVm").value_or(0);
            own["pos"] = *pos;
            // Blind means any state but LOOKCARD. A missing gameState also differs from it and so
            // counts as blind.
            own["isBlind"] = utils::wholeField(entry, "gameState") != PS::LOOKCARD;
            selfPos = static_cast<int>(*pos);
            continue;
        }
        // The server numbers seats from 0 to 4, while the views use locations from 1 on. The
        // conversion is made only for a valid seat.
        const int location = validSeat ? TableGlobalFun::posToLocation(static_cast<double>(*pos)) : INVALID;
        if (location == INVALID) {
            ENGINE_LOG(Warn) << "table snapshot: uid " << *uid << " sits at seat " << pos.value_or(-1)
                             << ", outside 0..4; left out";
            continue;
        }
        placeOther(entry, location);
    }
    if (!ownPlaced)
        ENGINE_LOG(Warn) << "table snapshot: the own player (uid " << me.value_or(0)
                         << ") is not listed; the own seat only watches";
}

// Stores another player's record under its location and tells whether it was stored. Where two
// entries claim one place the first stays: if location 3 is taken, a second user there is logged
// and left out.
bool LayerTable::placeOther(const json& entry, int location) {
    const auto uid = utils::wholeField(entry, "uid").value_or(0);
    // Tested before seat(), which returns the own record for this location and would give the
    // wrong message.
    if (location == kOwnLocation) {
        ENGINE_LOG(Warn) << "table snapshot: uid " << uid << " is listed at the own seat; left out";
        return false;
    }
    if (seat(location)) {
        ENGINE_LOG(Warn) << "table snapshot: uid " << uid << " is listed at a seat another player holds; left out";
        return false;
    }
    // Works on a copy, so the snapshot in game.roomUsers keeps its entries unchanged. The key is
    // the location as text, such as "3".
    json record = entry;
    record["gamingVm"] = utils::wholeField(entry, "gamingVm").value_or(0);
    record["location"] = location;
    record["isBlind"] = utils::wholeField(entry, "gameState") != PS::LOOKCARD;
    players[std::to_string(location)] = std::move(record);
    return true;
}

// Puts the betting state back to the start of a hand but leaves seats and views to resetTable().
// The pot is zeroed in the room record itself, and the round limits are read again in case that
// record has changed.
void LayerTable::reInit() {
    betTimes.fill(1);
    curVmIndex = 1;
    curRound = 0;
    tableInfo()["tableVm"] = 0;
    allInLocal.reset();
    const json& room = tableInfo();
    minRound = wholeOr(room, "minRound", kDefaultMinRound);
    maxRound = wholeOr(room, "maxRound", kDefaultMaxRound);
    reInitOperateBtns();
    stopWaitOperate(0);
}

// Clears the table after a hand and offers the ready button for the next one. Betting state and
// turn timers go first, then the cards, and the ready button comes last, once the operate buttons
// are hidden.
void LayerTable::resetTable() {
    reInit();
    allInVm = 0;
    game.myInplaying = false;
    setFollowVmAll(false);
    gameEnd = false;
    isClean = false;
    if (waitingNextLabel) waitingNextLabel->setVisible(false);

    hideTurnTimers();

    if (lbTableVm) lbTableVm->setString("");
    stopWaitOperate(0);
    hideOperateBtns();
    clearAllIn();
    removeChildByTag(TAG::POP_VIEW);
    TableOperate::closeComparePicker(*this);

    // While the start animation flag is set, the dealing is stopped and its closing step run
    // before the marks are removed, and the ready marks go as well. Otherwise only the card marks
    // need removing. In both cases cleanTable() follows.
    if (game.inStarAnimal) {
        stopSendCards();
        sendCardsFinish();
        removeAllCardStatus();
        cleanAllPlayerReady();
    } else {
        removeAllCardStatus();
    }
    cleanTable();

    showReadyBtn();
    inPlaying = false;
}

// Takes down whatever animation or window a former state may have left. animalLayer is emptied
// completely, while toastLayer and tipLayer lose only the child with the given tag, as other
// things may be shown there.
void LayerTable::clearAnimlLayer() {
    stopGameStartTimeout();
    game.inAnimal = false;
    game.inStarAnimal = false;
    if (game.toastLayer) game.toastLayer->removeChildByTag(TAG::STAR_TOAST);
    TableOperate::closeComparePicker(*this);
    // Goes through pointers to the members, so that the members themselves are set to null and not
    // copies of them.
    for (engine::NodePtr* node : {&compareAnimation, &chatPicker}) {
        if (*node) (*node)->removeFromParent();
        *node = nullptr;
    }
    if (game.tipLayer) game.tipLayer->removeChildByTag(TAG::POP_PAY_VIEW);
    removeChildren(game.animalLayer);
}

// The same call as in stopStartCountdown(): there is one countdown, and either name stops it.
void LayerTable::stopGameStartTimeout() { TableReady::stopStartCountdown(); }

// ---------------------------------------------------------------------------------------------
// Seats and the table record

json* LayerTable::seat(int location) {
    // Shares the lookup of the const version. Casting const away is allowed because this overload
    // is called on a layer that is not const.
    return const_cast<json*>(static_cast<const LayerTable&>(*this).seat(location));
}

const json* LayerTable::seat(int location) const {
    // initData() turns players into an object, so null means the table has not got that far.
    // Without this test the own seat would already be reported.
    if (players.is_null()) return nullptr;  // not built: no seats at all
    // The own seat has a record even when the snapshot did not list the player. Writing through
    // this pointer changes game.player, which is also used outside the table.
    if (location == kOwnLocation) return &game.player;
    return MainLayer::seat(location);
}

// Lists the taken locations in rising order. Once the table is built the own location is among
// them: with others at 2 and 4 the result is 2, 4 and kOwnLocation, sorted.
std::vector<int> LayerTable::seatedLocations() const {
    std::vector<int> out;
    for (int location = 1; location <= kSeats; ++location)
        if (seat(location)) out.push_back(location);
    return out;
}

json& LayerTable::tableInfo() {
    // Without a level there is no room to refer to. This shared object is emptied on each such
    // call, so what a caller writes into it is lost at the next one.
    static json none;
    if (!level_) {
        none = json::object();
        return none;
    }
    json& room = game.rooms[*level_];
    // An entry that is no object is replaced by an empty one, which lets callers use value() and
    // [] with a name without testing the type.
    if (!room.is_object()) room = json::object();
    return room;
}

// Goes through the other version, so even a reading call may put an empty object into game.rooms.
const json& LayerTable::tableInfo() const { return const_cast<LayerTable&>(*this).tableInfo(); }

// ---------------------------------------------------------------------------------------------
// View

void LayerTable::initView() {
    // LayerLottery::onWinInfo() reads both fields. Zeroing them keeps a win from before this table
    // from being celebrated here.
    if (!game.lottery.is_object()) game.lottery = json::object();
    game.lottery["lotteryOnwinGot"] = 0;
    game.lottery["prizeSum"] = 0;

    const engine::Size s = screen();
    const float cx = s.width / 2, cy = s.height / 2;
    // The view can be built more than once, so the former sprites are taken off before the members
    // are overwritten.
    for (auto* old : {&potBackdrop, &dealer})
        if (*old) (*old)->removeFromParent();
    // Stretched as a 9-slice to its size, wide enough for the pot's digits.
    potBackdrop = engine::Scale9Sprite::create(kPotBackdropImage, {}, kPotBackdropSize);
    potBackdrop->setPosition(cx, s.height - 125);
    addChild(potBackdrop, kPotBackdropZ);
    dealer = engine::Sprite::create(kDealerImage, kDealerSize);
    dealer->setPosition(cx, s.height - 50);
    addChild(dealer, kDealerZ);

    addGameInfoBoard();
    addChatBtn();

    for (auto* old : {&cardNode, &chipNode})
        if (*old) (*old)->removeFromParent();
    cardNode = engine::Node::create();
    addChild(cardNode, kCardNodeZ, kCardNodeTag);
    chipNode = engine::Node::create();
    addChild(chipNode, kChipNodeZ, kChipNodeTag);
    // On a screen of 800 by 480 the area runs from 260 to 540 across and from 250 to 305 upwards.
    chipArea = {cx - kChipAreaLeft, cy + kChipAreaRise, kChipAreaWidth, kChipAreaHeight};

    addOperateBtns();
    showReadyState();
    // Sent only while the online time is unknown; openLeaveQuestion() needs that time to choose
    // its dialog.
    if (!game.onLineTime) sendOnlineBounty(0);
    powerTime();
}

void LayerTable::initDeskView() {
    const engine::Size s = screen();
    for (auto* old : {&background, &desk})
        if (*old) (*old)->removeFromParent();
    background = engine::Sprite::create(kBackgroundImage, kBackgroundSize);
    background->setPosition(s.width / 2, s.height / 2);
    // Only the width is stretched: a screen 960 wide gives a factor of 1.2 over the 800 of the
    // image, and the height stays.
    background->setScaleX(s.width / kBackgroundSize.width);
    addChild(background, kBackgroundZ);
    desk = engine::Sprite::create(kDeskImage, kDeskSize);
    desk->setPosition(s.width / 2, s.height / 2);
    addChild(desk, kDeskZ);
    // An owner above 0 marks a room that has an expiry to show.
    if (utils::wholeField(tableInfo(), "owner").value_or(0) > 0) addExpireTime();
}

// Makes the labels of the info board anew from the room record. The old ones are removed and set
// to null first, so a second run leaves no doubled texts.
void LayerTable::addGameInfoBoard() {
    for (auto* old : {&lbCellVm, &lbTopCellVm, &lbCompareRounds, &lbMaxRounds, &lbRoomName, &waitingNextLabel}) {
        if (*old) (*old)->removeFromParent();
        *old = nullptr;
    }
    // Handled apart from the loop because it is a LabelAtlas, and the list above holds pointers of
    // one type.
    if (lbTableVm) lbTableVm->removeFromParent();
    lbTableVm = nullptr;

    const json& room = tableInfo();
    // The stake kept in cellVm comes from a different field in private rooms than elsewhere, while
    // the label below prints the record's cellVm in both cases.
    cellVm = level_ == Constants::ROOMID::PRIVATE ? utils::wholeField(room, "cellVm")
                                                  : utils::wholeField(room, "guo_di");

    const engine::Size s = screen();
    const float cx = s.width / 2, h = s.height;
    const std::string base = std::to_string(utils::wholeField(room, "cellVm").value_or(0));
    lbCellVm = boardLabel("底 分：" + base, kBoardFontSize, {cx - 140, h - 20}, kCentre, kBoardOpacity);
    lbTopCellVm = boardLabel("顶 注：" + std::to_string(topCellVm), kBoardFontSize, {cx - 140, h - 45}, kCentre,
                             kBoardOpacity);
    // The shown round stops at the limit: in round 7 with minRound 5 the label reads 5/5, which
    // says that comparing is open.
    lbCompareRounds = boardLabel(roundsText("可比轮数：", std::min(curRound, minRound), minRound), kBoardFontSize,
                                 {cx + 140, h - 20}, kCentre, kBoardOpacity);
    lbMaxRounds = boardLabel(roundsText("最大轮数：", std::min(curRound, maxRound), maxRound), kBoardFontSize,
                             {cx + 140, h - 45}, kCentre, kBoardOpacity);
    lbRoomName = boardLabel(roomName, kRoomNameSize, {cx + 4, h - 153}, kCentre, kBoardOpacity);
    waitingNextLabel = boardLabel(std::string(Language::get("WAITING_NEXT_GAME")), kWaitingSize, {cx, 160}, kCentre,
                                  255);
    // Made along with the board but hidden until someone has to wait for the next hand;
    // resetTable() hides it again.
    waitingNextLabel->setVisible(false);
    for (const auto& label : {lbCellVm, lbTopCellVm, lbCompareRounds, lbMaxRounds, lbRoomName, waitingNextLabel})
        addChild(label, kInfoBoardZ);

    lbTableVm = engine::LabelAtlas::create("", kPotDigits, kPotGlyphWidth, kPotGlyphHeight, kPotFirstGlyph);
    // Anchored at its right edge, so a growing pot extends to the left and its last digit stays in
    // place.
    lbTableVm->setAnchorPoint({1, 0.5f});
    lbTableVm->setPosition(cx + 85, h - 125);
    addChild(lbTableVm, kPotLabelZ);
}

// Redraws the round counters. The compare label only caps what it shows, but for the maximum
// curRound itself is cut back: round 31 of 30 becomes 30. On reaching the limit a toast appears
// and automatic following is switched off.
void LayerTable::updateGameInfoBoard() {
    if (lbCompareRounds)
        lbCompareRounds->setString(roundsText("可比轮数：", curRound > minRound ? minRound : curRound, minRound));
    if (curRound > maxRound) curRound = maxRound;
    if (lbMaxRounds) lbMaxRounds->setString(roundsText("最大轮数：", curRound, maxRound));
    if (curRound >= maxRound) {
        utils::showToast(std::string(Language::get("MAX_ROUND_TURN")));
        setFollowVmAll(false);
    }
}

// Closes one layer of windows per call, alerts before tips before the popup, and tells whether it
// closed anything. With isForce nothing is closed and the result is false, so onBackClick() goes
// straight to its question. The ready timer is cleared in either case.
bool LayerTable::cleanTip(bool isForce) {
    if (readysch) NodeEx::clearInterval(*this, readysch);
    readysch = nullptr;
    bool closed = false;
    if (!isForce) {
        if (game.alertLayer && game.alertLayer->childCount() > 0) {
            game.alertLayer->removeAllChildren();
            closed = true;
        } else if (game.tipLayer && game.tipLayer->childCount() > 0) {
            game.tipLayer->removeAllChildren();
            closed = true;
        } else if (game.onPopup && game.onPopup->parent()) {
            game.onPopup->removeFromParent();
            game.onPopup = nullptr;
            closed = true;
        }
    }
    // An offer window that is still shown keeps its slot, so the gold check goes on seeing it.
    auto gone = [](const engine::NodePtr& window) { return !window || !window->parent(); };
    // Comes after the closing above, since a window that was just removed is recognised by its
    // missing parent.
    if (gone(game.lessToContinueLayer)) game.lessToContinueLayer = nullptr;
    if (gone(game.brokenTip)) game.brokenTip = nullptr;
    // get_if gives null when payOther holds something other than a window, and such a value is
    // cleared as well.
    const auto* payWindow = std::get_if<engine::NodePtr>(&game.payOther);
    if (!payWindow || gone(*payWindow)) game.payOther = {};
    return closed;
}

// ---------------------------------------------------------------------------------------------
// Members other modules call

void LayerTable::updateMyInfo(const json& data, bool refresh) {
    (void)refresh;
    updatePlayerVmLabel(kOwnLocation);
    // layerview may be empty or another kind of window; the cast gives null in both cases and only
    // the gold label is refreshed.
    auto* card = dynamic_cast<PlayerInfoScreen*>(layerview.get());
    if (!card) return;
    // A number is taken as a uid and looked up. Anything else, or a uid that is not found, hands
    // null to the card.
    const json* record = data.is_number() ? TableUtils::getPlayerByUid(*this, data) : nullptr;
    card->updateInfo(record ? *record : json(nullptr));
}

void LayerTable::updatePlayerNetState(int location, bool add) {
    TableUtils::updatePlayerNetState(*this, location, add);
}

void LayerTable::updatePlayerBtnImg(int location) { TableUtils::updatePlayerBtnImg(*this, location); }

// ---------------------------------------------------------------------------------------------
// Seat views and marks

void LayerTable::insertPlayer(int location, json player) { TableSeats::insertPlayer(*this, location, std::move(player)); }
void LayerTable::addPlayerView(int location) { TableSeats::addPlayerView(*this, location); }
void LayerTable::initPlayerView(int location) { TableSeats::initPlayerView(*this, location); }
void LayerTable::initPlayerViews() { TableSeats::initPlayerViews(*this); }
void LayerTable::playerReady(int location) { TableReady::playerReady(*this, location); }
void LayerTable::cleanPlayerReady(int location) { TableReady::cleanPlayerReady(*this, location); }
void LayerTable::cleanAllPlayerReady() {
    for (int location = 1; location <= kSeats; ++location) cleanPlayerReady(location);
}
void LayerTable::updatePlayerVmLabel(int location, bool bRefresh) {
    TableSeats::updatePlayerVmLabel(*this, location, bRefresh);
}
void LayerTable::addExpireTime() { LayerTableView::addExpireTime(*this); }
// The own uid's list: the one already loaded, else the file's.
void LayerTable::loadPlayRecord() { game.privateRecordList = utils::getPlayRecord(); }
void LayerTable::onPlayerTurn(int location, std::optional<double> timeOut) {
    TableTurn::onPlayerTurn(*this, location, timeOut);
}
void LayerTable::stopWaitOperate(int location) { TableTurn::stopWaitOperate(*this, location); }
void LayerTable::showOperateTip(int location, const std::string& operate) {
    TableTurn::showOperateTip(*this, location, operate);
}
void LayerTable::hideTurnTimers() { TableTurn::hideTurnTimers(*this); }

void LayerTable::updateOperateBtns(bool ownTurn) { TableOperate::updateOperateBtns(*this, ownTurn); }
void LayerTable::addOperateBtns() { TableOperate::addOperateBtns(*this); }
void LayerTable::reInitOperateBtns() { TableOperate::reInitOperateBtns(*this); }
void LayerTable::hideOperateBtns() { TableOperate::showOperateBtns(*this, false); }
void LayerTable::showOperateBtns(bool visible) { TableOperate::showOperateBtns(*this, visible); }
void LayerTable::setSeeCardBtnEnabled(bool enabled) { TableOperate::setSeeCardBtnEnabled(*this, enabled); }
void LayerTable::setGiveUpBtnEnabled(bool enabled) { TableOperate::setGiveUpBtnEnabled(*this, enabled); }
void LayerTable::setOtherOperateBtnState(bool enabled) { TableOperate::setOtherOperateBtnState(*this, enabled); }
void LayerTable::removeMyAddChips() { TableOperate::removeMyAddChips(*this); }
void LayerTable::cleanAllInShow() { TableOperate::cleanAllInShow(*this); }
void LayerTable::setFollowVmAll(bool on) { TableOperate::setFollowVmAll(*this, on); }
void LayerTable::scheduleFollowAll() { TableOperate::scheduleFollowAll(*this); }
void LayerTable::clearAddChipsLayer_() { TableOperate::clearAddChipsLayer_(*this); }

void LayerTable::showReadyState() { TableReady::showReadyState(*this); }
void LayerTable::showReadyBtn() { TableReady::showReadyBtn(*this); }
void LayerTable::showTableChangeBtn(bool inPlaying) { TableReady::showTableChangeBtn(*this, inPlaying); }
void LayerTable::showReadyToNextGame(std::optional<bool> ingame) {
    // An empty argument counts as no hand running.
    TableReady::showReadyToNextGame(*this, ingame.value_or(false));
}
void LayerTable::onReadyClick() { TableReady::onReadyClick(*this); }
void LayerTable::readyReq() { TableReady::readyReq(*this); }
void LayerTable::readyRespHandler(std::int64_t code) { TableReady::readyRespHandler(*this, code); }
void LayerTable::changeTable() { TableReady::changeTable(*this); }
// The countdown takes no table and so is not tied to one layer. That is why initData() and
// clearAnimlLayer() stop it explicitly.
void LayerTable::startStartCountdown() { TableReady::startStartCountdown(); }
void LayerTable::stopStartCountdown() { TableReady::stopStartCountdown(); }
void LayerTable::showChatWords(int location, int index, const std::string& content) {
    TableChatBubbles::showChatWords(*this, location, index, content);
}
void LayerTable::showChatEmoji(int location, int index) { TableChatBubbles::showChatEmoji(*this, location, index); }

// Gives up the hand. The compare picker is closed first, so no target can be chosen after giving
// up, and the mark at the own seat is drawn without waiting for an answer.
void LayerTable::giveupReq() {
    TableOperate::closeComparePicker(*this);
    // With the connection down the request is dropped, so nothing is drawn that would stay.
    if (Net.isConnected()) showGiveUp(kOwnLocation);
    Net.giveupHandle();
}

// Leaving by the player's own choice: the server is told first, then the scene changes.
// backToHall() changes the scene without that request.
void LayerTable::onBackToHall() {
    Net.leaveTableHandle();
    display::switchScene(display::kSceneHall);
}

// ---------------------------------------------------------------------------------------------
// Leaving

void LayerTable::onBackClick(bool isForce) {
    // Back first closes what is open. With an alert and a tip window both showing, the first press
    // removes the alert, the second the tip, and a later one asks about leaving. The question
    // itself lies on tipLayer, so another press closes it too.
    if (cleanTip(isForce)) return;
    operateTime = -2;
    openLeaveQuestion();
}

void LayerTable::openLeaveQuestion() {
    if (!game.tipLayer) return;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The dialog hangs on tipLayer and not on this layer, so it may outlast the table; the weak
    // handle then turns its button into a no-op.
    auto leave = [weak] {
        if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) self->onBackToHall();
    };
    engine::NodePtr dialog;
    // The offer to stay appears only while the online reward is unfinished and its time is known
    // and below kStayDialogBelow. In all other cases the plain question is shown.
    if (!game.finishTreasure && game.onLineTime && *game.onLineTime < kStayDialogBelow) {
        BackStayOffer offer;
        offer.time = utils::timeConversion(static_cast<std::int64_t>(*game.onLineTime));
        dialog = LayerBackStay::create(LayerBackStay::kAtTable, leave, 3, offer);
    } else {
        dialog = DialogControlBack::create(leave, kLeaveQuestion, DOUBLE_BUTTON);
    }
    game.tipLayer->addChild(dialog, kLeaveDepth, TAG::POP_VIEW);
}

bool LayerTable::onKeypadClicked(engine::KeyEvent::Key key) {
    // Other keys are reported as not handled.
    if (key != engine::KeyEvent::Key::Back) return false;
    onBackClick();
    return true;
}

// Goes to the hall without a leave request and drops what belongs to the table: the queued work,
// game.tableInfo and all sound.
void LayerTable::backToHall() {
    utils::clearAsyncInQue();
    display::switchScene(display::kSceneHall);
    game.tableInfo = nullptr;
    engine::Audio::shared().stopAllEffects();
    engine::Audio::shared().stopMusic();
}

void LayerTable::reEntry() { TableGlobalFun::reEntry(shared_from_this()); }

// ---------------------------------------------------------------------------------------------
// Events

void LayerTable::listenOnNet() {
    // Net keeps these callbacks, so they hold the layer weakly; a strong handle would keep it
    // alive for as long as it listens.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto on = [this, weak](const char* name, std::function<void(LayerTable&, const json&)> handler) {
        // The handle is stored because stopListening() needs it to take the listener off. The
        // stored callback captures the weak handle and not this.
        netListeners_.push_back(Net.addEventListener(name, [weak, handler](const json& payload) {
            if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) handler(*self, payload);
        }));
    };
    on(NetConnection::TASKEVENT, [](LayerTable& t, const json& e) { TableControl::onTaskEvent_(t, e); });
    on(NetConnection::GIFTEVENT, [](LayerTable& t, const json& e) { TableControl::notifySendGift(t, e); });
    on(NetConnection::ENTRYEVENT, [](LayerTable& t, const json& e) { t.onEntryEvent_(e); });
    on(NetConnection::LOTTERYNOTIFY, [](LayerTable& t, const json& e) { t.lotteryInit_(e); });
    on(NetConnection::SELLGIFTEVENT, [](LayerTable& t, const json& e) { t.onSellGiftEvent_(e); });
}

void LayerTable::stopListening() {
    for (engine::ListenerHandle handle : netListeners_) Net.removeEventListener(handle);
    // Emptied so that a second call, from the destructor after onExit(), removes nothing twice.
    netListeners_.clear();
}

void LayerTable::onEntryEvent_(const json& event) {
    const auto roomId = utils::wholeField(event, "roomId");
    const std::optional<int> level = roomId ? std::optional<int>(static_cast<int>(*roomId)) : std::nullopt;
    // A true result here stands for too little gold: the toast is shown, nothing is sent and
    // game.tableLevel stays as it was.
    if (TableGlobalFun::checkVmEnough(shared_from_this(), level)) {
        utils::showToast(std::string(Language::get("NO_ENOUGH_VM")));
        return;
    }
    // Only game.tableLevel changes; level_ does not, so tableInfo() goes on reading the room this
    // layer was built for.
    game.tableLevel = level;
    // Missing fields fall back to level 1, table 0, type 1 and uid 0.
    Net.enterTraceTableHandle(level.value_or(1), game.sessionId, utils::wholeField(event, "tableId").value_or(0),
                              static_cast<int>(utils::wholeField(event, "type").value_or(1)),
                              utils::wholeField(event, "uid").value_or(0), "");
    cleanTip(false);
}

void LayerTable::onSellGiftEvent_(const json& event) {
    // [seat, five gift counts, charm]
    if (!event.is_array() || event.size() < 3) return;
    const int location = TableGlobalFun::posToLocation(event[0]);
    // An unknown seat is sorted out before the lookup, and an empty one gives null. For the own
    // seat the gift counts and the charm go into game.player.
    json* record = location == INVALID ? nullptr : seat(location);
    if (!record) return;
    (*record)["gift"] = event[1];
    (*record)["charm"] = event[2];
}

void LayerTable::onExit() {
    // The clean-up runs once even if the layer leaves the scene more than once, while the base
    // class is told each time.
    if (!released_) {
        released_ = true;
        utils::clearAsyncInQue();
        stopListening();
        // Chat lines after the last hand's end are kept too.
        if (level_ == Constants::ROOMID::PRIVATE) utils::setPlayRecord();
    }
    MainLayer::onExit();
}

// ---------------------------------------------------------------------------------------------
// Chat and the online-reward chest

void LayerTable::addChatBtn() { TableChat::addChatBtn(*this); }
void LayerTable::sendOnlineBounty(int getReward) { TableTreasure::sendOnlineBounty(*this, getReward); }
void LayerTable::addTreasureChest() { TableTreasure::addTreasureBtn(*this); }

// ---------------------------------------------------------------------------------------------
// Header, menu, chart, battery and clock

void LayerTable::addHeaderBtns() { TableChrome::addHeaderBtns(*this); }
void LayerTable::powerTime() { TableChrome::powerTime(*this); }
void LayerTable::showMenu() { TableChrome::showMenu(*this); }
void LayerTable::onHelpClick() { TableChrome::onHelpClick(*this); }
void LayerTable::showBroadRecord() { TableChrome::showBroadRecord(); }
