#pragma once
// The lobby's card slot machine. A play costs the stake: the server deals three cards, the
// reels roll to them, the player may swap single cards up to three times (1.5, 1 and 0.5
// stakes) and collects; the server settles and sends the new gold. While open the machine is
// the child of `tipLayer` of `game` under TAG_SLOT_MACHINE and carries its own ticker, which
// the broadcast queue then uses instead of the lobby's.
//
// Controls by state: with no play, Start and the stake buttons; once the start is sent,
// everything but Help and Shop is off until the reply; while the reels roll, Collect is shown
// but off; once they stop, Close, Collect and the swaps (while any are left) come back.
// A start or swap that gets no reply frees Close after kReplyWait seconds and asks the server
// for the gold on hand; a late reply still counts.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/Label.h>
#include <engine/Node.h>
#include <engine/Scheduler.h>
#include <engine/Sprite.h>

#include "broadcast/WidgetBroadCast.h"
#include "entertainment/SpritePullSlots.h"

class LayerPullBa : public engine::LayerColor {
public:
    static constexpr int TAG_SLOT_MACHINE = 1011;  // also the lucky wheel's tag
    static constexpr std::int64_t slotMinValue = 10'000;
    static constexpr std::int64_t slotMaxValue = 200'000;
    static constexpr std::int64_t slotDeltaValue = 10'000;
    static constexpr std::int64_t startPullbaMinVm = 40'000;
    static constexpr double kReplyWait = 10;  // seconds without a start or swap reply
    static constexpr double kOfferDelay = 1;
    static constexpr const char* kRunSound = "audio/slot_run.mp3";
    static constexpr const char* kMusic = "audio/game_back.mp3";
    static constexpr const char* kNoWinText = "没有奖励";
    static constexpr const char* kSingleText = "单牌，没有奖励";
    static constexpr const char* kWaitRollText = "请等待牌滑动结束";
    static const char* offerText(int source);  // sources 1..3

    static std::shared_ptr<LayerPullBa> create();
    LayerPullBa();

    // Collects an open play (even while the reels roll), refreshes the lobby's player bar and
    // closes.
    void exitLayer();
    // The exit question's stay button; nothing to undo.
    void cancelBack() {}
    // Shows `vm` of the player record as the gold.
    using engine::Node::update;
    void update();

    // Offer tier of a shortfall (stake - gold): 1 below 60,000, 2 up to 100,000, 3 above.
    static int difference(std::int64_t stake, std::int64_t gold);
    // Toast of the source and, 1 s later, the single-goods offer of the tier; nothing while
    // one is pending.
    void payOther(int tier, int source);

    // The buttons, as the player presses them.
    void onStart();
    void onStakeUp();
    void onStakeDown();
    void onStakeMax();
    void replaceReq(int reel);
    void endReq(bool force = false);
    void openHelp();
    void openShop();

    // The check timer's step: once every reel stopped, frees the controls and shows the result.
    void update_();

    // --- state (read by tests) ---
    std::int64_t slotValue = slotMinValue;
    int replaceTime = 3;
    std::optional<int> curCardType;
    bool hadAddCardType = false;
    bool isStop = true;
    int slotLuckColor = 0;
    std::int64_t winVm = 0;
    bool payShow = false;
    std::shared_ptr<SpritePullSlots> SpritePullSlots1, SpritePullSlots2, SpritePullSlots3;
    WidgetBroadCastPtr pullBaBroad;

    std::shared_ptr<engine::Button> closeBtn, shopBtn, helpBtn, addBtn, subBtn, maxBtn, startBtn, endBtn;
    std::array<std::shared_ptr<engine::Button>, 3> swapBtns;
    std::shared_ptr<engine::Label> goldLabel, stakeLabel, promptLabel;
    std::array<engine::NodePtr, 3> cardBacks;
    engine::NodePtr swapBadge;   // hidden while no play is open
    engine::NodePtr colorBadge;  // the open play's lucky colour
    engine::NodePtr resultMarker;
    engine::NodePtr winEffect;   // the running win effect
    engine::NodePtr lights;
    bool checking() const { return checkTimer_ != 0; }
    bool lightsOn() const { return lightsTimer_ != 0; }
    std::shared_ptr<SpritePullSlots>& reel(int n);  // 1..3

protected:
    void onExit() override;

private:
    void build();
    void startReq(std::int64_t stake);
    void onStartReply(int result, const nlohmann::json& record);
    void onSwapReply(int cost, int result, const nlohmann::json& record);
    void onEndReply(const nlohmann::json& record);
    void addCardType(int type);
    void addCardTypeEffect(const nlohmann::json& typeOrAmount);
    void removeEffect();
    void removeReels();
    void showCardBacks(bool shown);
    void showSwapBadge();
    void startCheck();
    void stopCheck();
    void startLights();
    void stopLights();
    void setStakeButtons(bool enabled);
    void setSwapButtons(bool enabled);
    void waitForReply(int kind);
    bool playOpen() const;
    std::int64_t gold() const;
    void setGold(std::int64_t gold);

    engine::TimerHandle checkTimer_ = 0;
    engine::TimerHandle lightsTimer_ = 0;
    engine::TimerHandle replyTimer_ = 0;
    int lightFrame_ = 0;
    bool startPending_ = false;
    bool swapPending_ = false;
    bool closed_ = false;
    bool offerAsked_ = false;             // the delayed offer has called the entry
    std::weak_ptr<engine::Node> offerWindow_;  // the pay window it opened
};
