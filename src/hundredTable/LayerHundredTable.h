#pragma once
// The hundred-player banker table's main layer. The server runs the round: it sends the state
// and its seconds, the deal, every bet and every settlement; this layer shows them, lets the
// player bet, and opens the table's popups. It listens to the table's events of `Net` for its
// own lifetime and keeps what its popups show in fields of its own.
//
// Nodes found by name: "leftTimeLb" (the countdown), the buttons "backBtn", "helpBtn",
// "payBtn", "bankerBtn", "chatBtn", "chartBtn", "offsitBtn", "repeatBtn", "poolBtn", the own
// gold "myGoldLb"; the betting areas and seats are drawn by LayerTableView.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/Label.h>
#include <engine/Node.h>
#include <engine/EventDispatcher.h>
#include <engine/Scheduler.h>

#include "MainLayer.h"
#include "hundredTable/HundredBets.h"
#include "hundredTable/HundredTableView.h"

class LayerHundredTable : public MainLayer, public HundredTableView {
public:
    static constexpr const char* kInitialTimeTip = "下注剩余时间:";
    static constexpr const char* kSecondsSuffix = "秒";
    static constexpr double kTick = 1.0;
    static constexpr int kPopupZ = 999;
    static constexpr int kChartZ = 1999;
    static constexpr int kPayZ = 2999;

    // `parent`: the scene the layer is built in.
    static std::shared_ptr<LayerHundredTable> create(engine::Node* parent = nullptr);
    explicit LayerHundredTable(engine::Node* parent);

    // --- round state
    static constexpr int kUnknownState = -1;  // a state notice the table does not know
    int gameStatus = 0;
    std::optional<int> leftTime;
    std::string timeTip = kInitialTimeTip;
    std::shared_ptr<engine::Label> leftTimeLb;
    bool addCardStatus = false;
    bool isInRoom = true;
    bool hasSnapshot = false;  // the table snapshot has arrived

    // --- bets and chips
    // Bettor locations: 1..4 the seats, 5 the own player, 6 the players without a seat.
    static constexpr int kOwnLocation = 5;
    static constexpr int kOffSeatLocation = 6;
    static constexpr int kMaxChipsPerCount = 100;  // chips drawn for one count of a bet notice
    static constexpr const char* kChipSound = "audio/hundredTable/xiazhuchouma.mp3";
    static constexpr const char* kCoinImage = "texture/hundredTable/hundredCoin.png";
    struct ChipSprite {
        engine::NodePtr sp;
        int location = 0;
        std::int64_t vm = 0;
    };
    struct PlayerBets {
        int pos = 0;
        std::array<std::int64_t, 4> vmRects{};
    };
    std::optional<int> selectBankerChipIdx;
    std::array<std::int64_t, 4> xzVm{};
    std::array<std::int64_t, 4> totalXzVm{};
    std::vector<HundredBets::RepeatEntry> lastTimesAddVms;
    bool onSelfXZClick = false;
    bool clickRepeatXZ = false;
    std::array<std::vector<ChipSprite>, 4> rectChip_;
    std::vector<PlayerBets> xzVmByPlayers;
    nlohmann::json guestDataInfo;  // the seat list of the last seat notice
    engine::NodePtr chipLayer;

    // --- cards and the end of a round (HundredRound)
    std::array<std::vector<engine::NodePtr>, 5> playerCardsSp;  // hands 1..4 the areas, 5 the banker
    std::vector<engine::NodePtr> undispatchCards;
    nlohmann::json showSeeCardCards;
    engine::ActionPtr sendCardsaction;
    engine::NodePtr cardLayer;
    int roundSerial = 0;  // moved on by each clear: a wait of an earlier round then does nothing
    static constexpr double kSettlementWait = 4.0, kSettlementShown = 2.0, kPoolWait = 2.0;
    static constexpr int kPoolZ = 1999;
    static constexpr const char* kPoolDigits = "texture/hundredTable/rewardFnt.png";
    void sendCards();
    void addBankerCards();
    // Where the banker is shown, where a bettor location's chips start and end, and a random
    // point of an area's chip rectangle.
    engine::Vec2 bankerPoint() const;
    engine::Vec2 bettorPoint(int location) const;
    engine::Vec2 areaTarget(int area);
    // Adds a chip's value to the bettor's sum for the area.
    void countBet(int location, int area, std::int64_t value);
    // The pool counter's text: the digits padded to 11 with zeros.
    static std::string poolDigits(std::int64_t vm);

    // A release on betting area 1..4.
    void onAreaReleased(int area);
    void repeatBet();
    // Own bet and total labels of an area from a record with optional `vm` and `totalvm`.
    void updateBetBankerInfo(int area, const nlohmann::json& record);
    void updatePlayerInfo();
    // One chip of `amount` from a bettor location into an area; nullptr for a bad location or area.
    engine::NodePtr addChipVms(int location, std::int64_t amount, int area);
    // Puts a coin on the chip layer over all coins there.
    void addOnTopOfChips(const engine::NodePtr& coin);
    std::int64_t selectedChip() const;
    std::size_t chipsFrom(int location) const;

    // --- what the popups read
    bool jsOwnResult = true;  // the settled round was the own player's too (a bet, the banker seat, an amount)
    nlohmann::json jsData, poolData, chartData, chatData = nlohmann::json::array(), onBankerData = nlohmann::json::array();
    engine::NodePtr balance, poolview, chartview, chat, bankerlist, offsitPlayerLayer;
    std::shared_ptr<engine::Label> chatLb;
    static constexpr std::size_t kChatKept = 200;  // chat lines kept for the chat panel

    // --- seats, banker and players (HundredSeats)
    std::int64_t bankerUid = 0;
    engine::NodePtr offsitPlayerNums;

    // A state notice {status, time}.
    void onGameStatus(const nlohmann::json& event);
    // One countdown step.
    void countdownTick();
    // Stops the running countdown timer and starts it afresh (the end of a deal does this).
    void restartCountdown();
    bool countdownRunning() const { return countdownTimer_ != 0; }

    // Opens the leave notice; `seated` adds the stand-up button.
    void openLeaveNotice(bool seated);
    // The leave notice's "返回大厅": asks the server to leave; without a snapshot (an entry
    // that never came through) the player goes to the lobby at once.
    void requestLeave() override;
    nlohmann::json& chatLines() override { return chatData; }
    void chatClosed() override { chat = nullptr; }
    void backToHall();

    // Empties the table for a new round.
    void clearTable();
    // Opens the settlement popup from `jsData` (the settlement notice does so 4 s after it
    // came); it closes itself 2 s later.
    void showSettlement();

    void updatePlayerNetState(int location, bool add = false) override;
    engine::Node* scene() const { return parent_; }

    // The popups' openers (the buttons call these).
    void openChart();
    void openChat();
    void openBankerList();
    void openPool();
    void toggleOffsitPlayers();
    std::shared_ptr<LayerHundredTable> self();

protected:
    void onExit() override;

private:
    void build();
    void listenOnNet();
    void stopListening();
    void addButtons();
    std::shared_ptr<engine::Button> addButton(const std::string& name, const std::string& image, engine::Vec2 at,
                                              std::function<void()> onRelease, bool evenWhenSlidOff = false);
    void onExitRoom(const nlohmann::json& event);
    void onSnapshot(const nlohmann::json& event);
    void openQuickPay();
    void onChatLine(const nlohmann::json& line);
    void onBankerQueue(const nlohmann::json& event);
    void onSettlement(const nlohmann::json& event);
    void onPoolWin(const nlohmann::json& event);
    void onChart(const nlohmann::json& rows);
    void onChipValues(const nlohmann::json& values);
    void onOwnBet(const nlohmann::json& event);
    void onBetInfo(const nlohmann::json& event);
    void onOffSeatBets(const nlohmann::json& event);
    void onSeatBets(const nlohmann::json& event);
    void onSeatBet(const nlohmann::json& event);
    void setTotals(const nlohmann::json& tableVm);
    void onPoolCounter(const nlohmann::json& event);
    void onDealStart();

    engine::Node* parent_ = nullptr;
    engine::TimerHandle countdownTimer_ = 0;
    std::vector<engine::ListenerHandle> netListeners_;
    std::shared_ptr<engine::KeyListener> backKey_;
    bool released_ = false;
};
