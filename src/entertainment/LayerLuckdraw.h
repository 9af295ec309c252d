#pragma once
// The lucky wheel: twelve prizes on a wheel that the operator's HTTP service spins. A free draw
// (the daily allowance of the VIP level), a gold draw at x1, x2, x5 or x10 of 10,000 gold, or a
// diamond draw of ten prizes for 10 diamonds; the wheel turns to the prize the reply names and
// a prize popup follows 0.5 s after it stops. Beside the wheel: the balances, the recent big
// winners (LUCKDRAW_URL, cached in `luckdrawResponse` of `game`), top-up, rules and records.
//
// One draw is in flight at a time. Its reply updates the player record even when the wheel has
// closed meanwhile; nothing is shown then. A failed or unreadable draw reply toasts the
// connection error and asks the game server for the wealth (341). While open the wheel takes
// the scene's back key; it cannot be left while it turns.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/CheckBoxGroup.h>
#include <engine/Label.h>
#include <engine/Node.h>
#include <engine/TouchDispatcher.h>

#include "hall/BackListenerList.h"

class LayerLuckdraw : public engine::LayerColor, public BackKeyTarget {
public:
    static constexpr std::int64_t minvmToDraw = 20'000;
    static constexpr std::int64_t kGoldStep = 10'000;   // gold of one multiple
    static constexpr std::int64_t kGoldLeft = 10'000;   // gold that must stay after the cost
    static constexpr std::int64_t kDiamondPrice = 10;
    static constexpr int kMultiples[4] = {1, 2, 5, 10};
    static constexpr int kPopupZ = 998;
    static constexpr int kDialogZ = 99;        // help and records
    static constexpr int kTopUpZ = 2999;
    static constexpr int kDiamondPayZ = 999;
    static constexpr int kCardZ = 1999;
    static constexpr int kPlayerCardCode = 10;
    static constexpr double kOfferDelay = 1;
    static constexpr double kPopupDelay = 0.5;
    static constexpr double kWinnersTimeout = 16;
    static constexpr int kWinnerRetries = 2;   // fetches after the first
    static constexpr std::size_t kWinnerRows = 3;
    static constexpr float kWinnerRowGap = 72;
    static constexpr const char* kLoadingText = "正在加载中..";
    static constexpr const char* kPickerLockedText = "免费抽奖时,不能选倍数";
    static constexpr const char* kFreeCaption = "当日免费抽奖次数:";
    static constexpr const char* kDiamondCaption = "消耗钻石10(1倍)";
    static constexpr const char* kSpinSound = "audio/bigwheel.mp3";
    static constexpr const char* kMusic = "audio/game_back.mp3";

    static std::shared_ptr<LayerLuckdraw> create();
    LayerLuckdraw();

    // The random whole number 1..10 each turn adds to its third step (tests replace it).
    static std::function<int()>& randomStep();
    // The whole turn to slot 1..12 with the random step r: 1,780 + r + 30 x (13 - slot)
    // degrees in 6.5 + 0.15 x (13 - slot) seconds.
    static double turnDegrees(int slot, int r);
    static double turnSeconds(int slot);
    // "消耗金币%s(%s倍)" for a multiple.
    static std::string goldCaption(int multiple);

    // --- reading the replies ---
    // The prize a free or gold draw won when the wheel shows it: "goodsid" a whole number (or a
    // text holding one) of the face in use that has a prize record.
    static std::optional<int> wonPrize(const nlohmann::json& reply);
    // The ten prizes of a diamond draw: "goodsid" a list of ten whole numbers whose first is on
    // the wheel (the others may lack a record; their boxes stay empty).
    static std::optional<std::vector<int>> tenPrizes(const nlohmann::json& reply);
    // A winners body: "-1" changes nothing, a body that is no JSON clears the cache, any other
    // JSON value is the new cache (shown as rows when it is a list).
    enum class WinnersBody { Unchanged, Unreadable, Decoded };
    static WinnersBody readWinners(const std::string& body, nlohmann::json& decoded);
    // The rows of the panel: the first three entries that are records, fields as shown.
    struct WinnerRow {
        std::int64_t uid = 0;  // 0: none, no card to open
        std::string avatar;    // "0" for none
        std::string nickname;  // shortened to 7 width units
        std::string wingold;   // with thousands separators
    };
    static std::vector<WinnerRow> winnerRows(const nlohmann::json& list);

    // The gold label from the player record.
    void updateMyInfo();
    // Gold, diamond and ticket labels, and the running main layer's player info.
    void refreshLable();
    void onKeyPadClicked(engine::KeyEvent::Key key) override;
    // Back: refused with LUCKDRAW_RUN while the wheel turns, else the wheel closes.
    void closeScreen();

    void freeDraw();
    void goldDraw();
    void diamondDraw();
    // Option 1..4 of the picker: multiple 1, 2, 5, 10.
    void selectMultiple(int option);
    // Turns the wheel to the prize, then opens its popup (the ten ids' panel for a diamond
    // draw); a prize the wheel does not show, or a wheel already turning, turns nothing.
    void luckdraw(int prizeId, int multiple, bool diamond, std::vector<int> tenIds);

    // --- what tests read ---
    int multipleNum() const { return multipleNum_; }
    int freeDraws() const { return free_; }
    bool inRolling() const { return inRolling_; }
    bool httpOk() const { return httpOk_; }
    int failTime() const { return failTime_; }
    engine::NodePtr wheel() const { return wheel_; }
    engine::NodePtr glowRing() const { return glow_; }
    engine::NodePtr rimLight() const { return rimLight_; }
    engine::NodePtr winners() const { return winners_; }
    std::shared_ptr<engine::Button> freeButton() const { return freeBtn_; }
    std::shared_ptr<engine::Button> goldButton() const { return goldBtn_; }
    std::shared_ptr<engine::Button> diamondButton() const { return diamondBtn_; }
    std::shared_ptr<engine::Button> pickerCover() const { return cover_; }
    std::shared_ptr<engine::CheckBoxGroup> picker() const { return picker_; }
    std::shared_ptr<engine::Label> goldLabel() const { return goldLabel_; }
    std::shared_ptr<engine::Label> diamondLabel() const { return diamondLabel_; }
    std::shared_ptr<engine::Label> ticketLabel() const { return ticketLabel_; }

protected:
    void onEnter() override;
    void onExit() override;

private:
    void build();
    void buildTopBar(engine::Size screen);
    void buildWheel(engine::Vec2 at);
    void buildDrawArea(engine::Vec2 at);
    void buildWinners(engine::Vec2 at);
    void showDrawButtons();
    void startRimLight();

    void afterGoldShortfall(const char* key);
    void offerGold();
    void offerDiamonds();
    void turnEnded();
    void openPrize(int prizeId, int multiple, bool diamond, const std::vector<int>& tenIds);

    void getLuckRank();
    void fetchWinners();
    void rankdata(const nlohmann::json& list);
    void openCard(std::int64_t uid);

    int multipleNum_ = 1;
    int free_ = 0;
    bool inRolling_ = false;
    bool httpOk_ = false;
    int failTime_ = 0;

    engine::NodePtr wheel_, glow_, rimLight_, winners_, drawArea_;
    std::shared_ptr<engine::Button> freeBtn_, goldBtn_, diamondBtn_, cover_;
    std::shared_ptr<engine::Label> freeCaption_, freeCount_, goldCaption_;
    std::shared_ptr<engine::CheckBoxGroup> picker_;
    std::shared_ptr<engine::Label> goldLabel_, diamondLabel_, ticketLabel_;
    std::shared_ptr<engine::TouchListener> swallow_;
};
