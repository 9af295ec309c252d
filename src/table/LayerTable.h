#pragma once
// The card table's main layer: a five-seat table built from the table snapshot that the
// table-entry reply left in `game`. It keeps the table state that the round controller and
// the table's views share, listens to the table events of `Net`, and handles leaving the
// table (the back key, the menu's leave entry, the lobby switch).
//
// Seats: `players` holds the records of the other seats by location "1".."4"; location 5 is
// `player` of `game` itself, reached through seat(5), so a write at the own seat is at once
// a write to the own player record. Every seat lookup goes through seat().
//
// create() builds the layer (the constructor alone leaves a bare layer without a view, for
// callers that only need the type). Seats, chips and cards are drawn by TableSeats,
// TableChips and TableCards, the action bar by TableOperate, the turn by TableTurn, the ready
// side by TableReady, the chat at the seats by TableChatBubbles, and the header, menu,
// card-type chart, battery and clock by TableChrome.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/EventDispatcher.h>
#include <engine/Geometry.h>
#include <engine/InputEvent.h>
#include <engine/Label.h>
#include <engine/Sprite.h>

#include "MainLayer.h"
#include "broadcast/WidgetBroadCast.h"
#include "TableGlobalFun.h"
#include "framework_extend/NodeEx.h"
#include "table/TableCards.h"
#include "table/TableChips.h"

class LayerTable : public MainLayer {
public:
    static constexpr int INVALID = TableGlobalFun::kNoLocation;  // the one no-location value
    static constexpr int WAITTING = 100;  // a settled player: none of the server's player states
    static constexpr int kSeats = 5;
    static constexpr int kOwnLocation = 5;

    // z-orders and tags inside the layer
    static constexpr int kBackgroundZ = -100;
    static constexpr int kDeskZ = -50;
    static constexpr int kPlayerNodeZ = 0;
    static constexpr int kChipNodeZ = 1, kChipNodeTag = 20;
    static constexpr int kCardNodeZ = 2, kCardNodeTag = 10;
    static constexpr int kPotBackdropZ = 1;
    static constexpr int kDealerZ = 3;
    static constexpr int kCardStatusZ = 10;
    static constexpr int kInfoBoardZ = 0, kPotLabelZ = 2;
    // the leave confirmation on tipLayer
    static constexpr int kLeaveDepth = 1999;

    static constexpr const char* kLeaveQuestion = "确定要退出桌子，返回大厅？";
    static constexpr double kStayDialogBelow = 600;  // seconds to the next online chest
    static constexpr double kAutoReadyDelay = 1.0;

    // The arguments are passed on by the scene's rebuild and are not used.
    static std::shared_ptr<LayerTable> create(bool bNotToRequest = false, bool reload = false);
    LayerTable();
    ~LayerTable() override;

    // --- building and per-hand reset ------------------------------------------------------
    // The build of a new table layer, in the order of its steps; create() runs it.
    void build();
    void initTableData();
    void initData();
    void reInit();
    void resetTable();
    void clearAnimlLayer();
    // Seat records from the snapshot's users. Entries without a uid, with a seat outside
    // 0..4, on the own location without being the own player, or on a seat an earlier entry
    // holds are left out, each with a log line.
    void initPlayers(const nlohmann::json& playersData);

    // --- seats ------------------------------------------------------------------------------
    nlohmann::json* seat(int location) override;
    const nlohmann::json* seat(int location) const override;
    // Occupied locations, 1..5 in order.
    std::vector<int> seatedLocations() const;
    // The seat views (drawn by TableSeats): a newcomer's record, one seat (re)drawn from its
    // record, one seat drawn with the hand state it holds at build time.
    void insertPlayer(int location, nlohmann::json player);
    void addPlayerView(int location);
    void initPlayerView(int location);

    // --- the table record -------------------------------------------------------------------
    // The room entry of the table's level in `rooms` of `game` (the one record the protocol
    // client updates); an empty object when the layer knows no level.
    nlohmann::json& tableInfo();
    const nlohmann::json& tableInfo() const;

    // --- view --------------------------------------------------------------------------------
    void initView();
    void initDeskView();
    void addGameInfoBoard();
    void updateGameInfoBoard();
    // Clears the offer slots and the pending automatic ready; unless forced, closes the top
    // overlay (alert overlay, then popup overlay, then onPopup). True when it closed one.
    bool cleanTip(bool isForce = false);

    // --- members other modules call -------------------------------------------------------
    void updateMyInfo(const nlohmann::json& data = nullptr, bool refresh = false) override;
    void updatePlayerNetState(int location, bool add = false) override;
    using MainLayer::updatePlayerBtnImg;  // the lobby's form, a no-op here
    void updatePlayerBtnImg(int location);
    void setTaskNumString() override {}
    void onBackToHall() override;

    // --- leaving ------------------------------------------------------------------------------
    void onBackClick(bool isForce = false);
    // The back key; true when it took the key.
    bool onKeypadClicked(engine::KeyEvent::Key key);
    void backToHall();
    void reEntry();

    // --- events ---------------------------------------------------------------------------------
    void onEntryEvent_(const nlohmann::json& event);
    void onSellGiftEvent_(const nlohmann::json& event);
    void onGoldEvent_(const nlohmann::json& event) { (void)event; }
    void lotteryInit_(const nlohmann::json& event) { (void)event; }

    // Leaving the screen (a rebuild or the scene's end): the round controller lets go, the
    // avatar queues empty and the listeners on `Net` go.
    void onExit() override;

    // --- the parts each table module draws ------------------------------------------------
    virtual void initPlayerViews();                                // seat views
    virtual void updatePlayerVmLabel(int location, bool bRefresh = false);
    // --- the own action bar (TableOperate) ------------------------------------------------
    virtual void updateOperateBtns(bool ownTurn = false);
    virtual void addOperateBtns();
    virtual void reInitOperateBtns();
    virtual void hideOperateBtns();
    virtual void showOperateBtns(bool visible);
    virtual void setSeeCardBtnEnabled(bool enabled);
    virtual void setGiveUpBtnEnabled(bool enabled);
    void setOtherOperateBtnState(bool enabled) override;
    // --- the turn timer and operation tips (TableTurn) ---------------------------------------
    // The turn of a location starts; `timeOut` for a turn that ran before the layer was built.
    virtual void onPlayerTurn(int location, std::optional<double> timeOut = {});
    virtual void stopWaitOperate(int location);
    virtual void showOperateTip(int location, const std::string& operate);
    virtual void hideTurnTimers();
    engine::NodePtr otherProgress;  // the ring of the other seats; myProgress is the own one
    // Gives up for the own seat: drawn at once (while connected), then the request.
    virtual void giveupReq();
    virtual void scheduleFollowAll();     // the automatic follow of the follow-all box
    virtual void clearAddChipsLayer_();  // closes the raise picker
    engine::NodePtr layerAddVm;          // the open raise picker
    // --- the ready side (TableReady) ---------------------------------------------------------
    virtual void showReadyState();
    virtual void showReadyBtn();
    // `inPlaying`: the button at its place while a hand runs, else its place between hands.
    virtual void showTableChangeBtn(bool inPlaying = true);
    virtual void showReadyToNextGame(std::optional<bool> ingame = {});
    void onReadyClick() override;
    virtual void readyReq();
    void readyRespHandler(std::int64_t code);
    void changeTable();
    virtual void startStartCountdown();
    virtual void stopStartCountdown();
    std::shared_ptr<engine::Button> readyBtn, changeBtn;
    // --- chat at the seats (TableChatBubbles) -------------------------------------------------
    virtual void showChatWords(int location, int index, const std::string& content);
    virtual void showChatEmoji(int location, int index);
    // Sets the follow-all flag (and, once the action bar exists, its box).
    virtual void setFollowVmAll(bool on);
    // Takes back the own chips of the last bet and gives the gold back; removes the shown
    // all-in effect.
    virtual void removeMyAddChips();
    virtual void cleanAllInShow();
    virtual void addChatBtn();                                     // chat (TableChat)
    virtual void sendOnlineBounty(int getReward);                  // treasure chest (TableTreasure)
    virtual void addTreasureChest();
    virtual void addHeaderBtns();                                  // header buttons (TableChrome)
    virtual void addBroadcast() { TableBroadCast::addToTable(); }  // broadcast ticker
    virtual void powerTime();                                      // battery and clock
    void showMenu();
    void onHelpClick();  // the card-type chart, opened or closed
    void showBroadRecord() override;
    virtual void addExpireTime();                                  // private-table expiry
    virtual void loadPlayRecord();                                 // private-table play record

    // --- chips, stakes and pot (TableChips) -------------------------------------------------
    // Amounts left out are not taken over; the own operations pass only location 5.
    using Amount = TableChips::Amount;
    void showFollowVm(int location, Amount amount = {}, Amount vm = {}, Amount totalVm = {}, Amount tableVm = {}) {
        TableChips::showFollowVm(*this, location, amount, vm, totalVm, tableVm);
    }
    void showAddVm(int location, Amount amount = {}, Amount vm = {}, Amount totalVm = {}, Amount tableVm = {}) {
        TableChips::showAddVm(*this, location, amount, vm, totalVm, tableVm);
    }
    void showCompareVm(int location, Amount amount = {}, Amount vm = {}, Amount totalVm = {}, Amount tableVm = {}) {
        TableChips::showCompareVm(*this, location, amount, vm, totalVm, tableVm);
    }
    void showAllIn(int location, Amount vm = {}, Amount totalVm = {}, Amount tableVm = {}) {
        TableChips::showAllIn(*this, location, vm, totalVm, tableVm);
    }
    void resetPlayerVm(int location, Amount vm = {}, Amount totalVm = {}, Amount tableVm = {}) {
        TableChips::resetPlayerVm(*this, location, vm, totalVm, tableVm);
    }
    void playerAllIn(int location) { TableChips::playerAllIn(*this, location); }
    void addAllInChips(int location, std::int64_t amount) { TableChips::addAllInChips(*this, location, amount); }
    void clearAllIn() { TableChips::clearAllIn(*this); }
    void addChips(int location, Amount amount = {}) { TableChips::addChips(*this, location, amount); }
    void addChipVms(int location, std::int64_t amount) { TableChips::addChipVms(*this, location, amount); }
    void addAChip(int location, Amount value = {}) { TableChips::addAChip(*this, location, value); }
    void addTableChip(std::int64_t tableVm) { TableChips::addTableChip(*this, tableVm); }
    void updateTableVmLabel(std::int64_t delta) { TableChips::updateTableVmLabel(*this, delta); }
    std::int64_t getVm(int stepIndex, std::int64_t multiplier = 1) const {
        return TableChips::getVm(*this, stepIndex, multiplier);
    }
    std::int64_t myAddVm = 0;     // the most recent own stake (or any all-in stake)
    int allInCount = 0;           // 1 once an all-in display has drawn its chips
    std::string maxChip;          // "_max" after a chip amount of 1000 or more

    // --- cards, compare and settlement (TableCards) ---------------------------------------
    void sendCards(const std::vector<int>& chair, int bankerPos) { TableCards::sendCards(*this, chair, bankerPos); }
    void stopSendCards() { TableCards::stopSendCards(*this); }
    void addCard(int index) { TableCards::addCard(*this, index); }
    void dispatchCard(int location) { TableCards::dispatchCard(*this, location); }
    void sendCardsFinish() { TableCards::sendCardsFinish(*this); }
    void addPlayerCard(int location) { TableCards::addPlayerCard(*this, location); }
    void showCards(int location, const nlohmann::json& hand) { TableCards::showCards(*this, location, hand); }
    void showSeeCard(int location, const nlohmann::json& cards = nullptr) {
        TableCards::showSeeCard(*this, location, cards);
    }
    void showGiveUp(int location) { TableCards::showGiveUp(*this, location); }
    void playCardToLose(int location, bool animate) { TableCards::playCardToLose(*this, location, animate); }
    void setCardToLoseStatus(int location, bool animate) { TableCards::setCardToLoseStatus(*this, location, animate); }
    void showCardStatus(int location, const std::string& status) { TableCards::showCardStatus(*this, location, status); }
    void removeCardStatus(int location) { TableCards::removeCardStatus(*this, location); }
    void removeAllCardStatus() { TableCards::removeAllCardStatus(*this); }
    static int getCardStatusTag(int location) { return TableCards::getCardStatusTag(location); }
    void afterComparePlay(int location1, int location2, int loser) {
        TableCards::afterComparePlay(*this, location1, location2, loser);
    }
    void playerWin(int location, std::int64_t winVm) { TableCards::playerWin(*this, location, winVm); }
    void showWinVm(int location, std::int64_t winVm) { TableCards::showWinVm(*this, location, winVm); }
    void showWinBorder(int location) { TableCards::showWinBorder(*this, location); }
    void removeWinBorder() { TableCards::removeWinBorder(*this); }
    void playWinAct() { TableCards::playWinAct(*this); }
    void cleanTable() { TableCards::cleanTable(*this); }
    void removeAllPlayerCard() { TableCards::removeAllPlayerCard(*this); }
    void removePlayerCard(int location) { TableCards::removePlayerCard(*this, location); }
    // The ready mark of a seat and its removal.
    void playerReady(int location);
    void cleanPlayerReady(int location);
    void cleanAllPlayerReady();

    engine::ActionPtr sendCardsaction;  // the running deal
    // Every seat's hand by server seat 0..4, once the hands are revealed; null before.
    nlohmann::json allCards;

    // --- shared table state -------------------------------------------------------------------
    std::optional<int> selfPos;
    int curVmIndex = 1;                // index 1..5 of the current bet step
    std::optional<int> lastVmIndex;    // before the own last follow or raise
    std::array<int, kSeats> betTimes{1, 1, 1, 1, 1};  // by location - 1
    int curRound = 0;
    int minRound = 5;
    int maxRound = 30;
    std::optional<std::int64_t> cellVm;  // ante per player; unset when the room has none
    std::int64_t topCellVm = 0;
    std::string roomName;
    int bankerLocation = INVALID;
    int actorLocation = INVALID;
    std::optional<int> currentTurner;
    std::optional<int> allInLocal;
    std::int64_t allInVm = 0;
    int hadOperate = 0;
    int operateTime = 1;
    bool gameEnd = false;
    bool isEndAction = false;
    bool inGameStar = false;
    bool isClean = false;
    bool followVmAll = false;
    int lastWinLocation = 0;
    std::optional<engine::Vec2> lastWinLocationPos;
    nlohmann::json comparePosList = nlohmann::json::object();  // seat -> location
    NodeEx::TimerHandle readysch;      // automatic ready after a hand
    std::array<std::vector<engine::NodePtr>, kSeats> playerCardsSp;  // card sprites by location - 1
    std::vector<engine::NodePtr> undispatchCards;
    std::vector<engine::NodePtr> myAddChipsTag;  // the own chips of this hand, by handle
    double lastFollowTime = 0;
    bool compareDim = false;           // the own seat took part in a compare of this hand
    std::optional<std::int64_t> tableQuickTime;  // clock second of the last chat message sent here

    // --- nodes ------------------------------------------------------------------------------------
    // cardStatusNode and myCardTypeSp come with MainLayer: the table's view functions reach them.
    engine::NodePtr cardNode;   // every card sprite of the table
    engine::NodePtr chipNode;   // every chip sprite of the table
    engine::Rect chipArea;      // where chips land
    std::shared_ptr<engine::Sprite> background, desk, potBackdrop, dealer;
    std::shared_ptr<engine::Label> lbCellVm, lbTopCellVm, lbCompareRounds, lbMaxRounds, lbRoomName;
    std::shared_ptr<engine::LabelAtlas> lbTableVm;  // pot amount
    engine::NodePtr comparePicker, compareAnimation, chatPicker;  // open during a hand


private:
    void listenOnNet();
    void stopListening();
    void stopGameStartTimeout();
    void openLeaveQuestion();
    // true when the seat of the entry was placed
    bool placeOther(const nlohmann::json& entry, int location);

    std::optional<int> level_;
    std::vector<engine::ListenerHandle> netListeners_;
    std::shared_ptr<engine::KeyListener> backKey_;
    NodeEx::TimerHandle seatReady_;  // the automatic ready one second after taking the seat
    bool released_ = false;
};
