#pragma once
// The daily sign-in popup: the seven days of the login reward with the day reached and a shop
// box, the sign-in button that claims today's gold from the game server, and a small prize
// wheel with the free draws of the VIP level and a diamond draw of ten prizes (both decided
// by the operator's HTTP API). While open it takes the lobby's back key; closing it (refused
// while the wheel turns) runs the next step of the daily chain.

#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/Label.h>
#include <engine/Node.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "dialog/DialogFrame.h"
#include "hall/BackListenerList.h"

class LayerLoginRewards : public engine::LayerColor, public BackKeyTarget {
public:
    static constexpr int kBoxes = 8;
    static constexpr int kDayTag = 1001, kGoldTag = 1002, kAmountTag = 1003;
    static constexpr std::uint8_t kDimmed = 120;
    static constexpr int kDrawPrice = 10;  // diamonds of a diamond draw
    static constexpr int kPrizeZ = 998;
    static constexpr double kPrizeDelay = 0.5;
    static constexpr double kPayDelay = 1;
    static constexpr int kTopVip = 12;
    static constexpr const char* kIdleFrame = "chassis_aperture_%d.png";

    enum class Ending { Single, Ten };

    static std::shared_ptr<LayerLoginRewards> create(int days, dialog::Step onClose);
    LayerLoginRewards(int days, dialog::Step onClose);

    int days() const { return days_; }
    void onKeyPadClicked(engine::KeyEvent::Key key) override;
    // The close button: refused while the wheel turns.
    void closeScreen();

    // Seconds of the spin to a slot (1..12): 6.5 + 0.15 x (13 - slot).
    static double spinSeconds(int slot);
    // The random whole number 1..10 that each spin adds to its third step (tests replace it).
    static std::function<int()>& randomStep();

    // Turns the wheel so that the slot of prize id g ends under the pointer, then shows the
    // prize (ignored while the wheel turns, or for an id not on the face in use).
    void spinTo(int goodsId, Ending ending, std::vector<int> tenIds = {});

    // --- what tests read ---
    bool inRolling() const { return inRolling_; }
    bool httpOk() const { return httpOk_; }
    int freeDraws() const { return free_; }
    engine::NodePtr box(int i) const { return i >= 1 && i <= kBoxes ? bgs_[i - 1] : nullptr; }
    std::shared_ptr<engine::Button> signButton() const { return signBtn_; }
    std::shared_ptr<engine::Button> signedButton() const { return signedBtn_; }
    std::shared_ptr<engine::Button> drawButton() const { return drawBtn_; }
    std::shared_ptr<engine::Button> vipButton() const { return vipBtn_; }
    std::shared_ptr<engine::Button> shopButton() const { return shopBtn_; }
    engine::NodePtr wheel() const { return wheel_; }
    engine::NodePtr spinLight() const { return spinLight_; }
    engine::NodePtr idleLight() const { return idleLight_; }
    std::string vipLine() const;
    bool diamondMode() const { return free_ <= 0; }

protected:
    void onEnter() override;
    void onExit() override;

private:
    void build();
    void buildBoxes(engine::Node& content, float left, float top);
    void buildWheel(engine::Node& content, engine::Vec2 at);
    void buildDrawArea();
    void signIn();
    void afterSignIn(std::int64_t award);
    void showGoldRise(std::int64_t award);
    void freeDraw();
    void diamondDraw();
    void openDiamondPurchase();
    void spinEnded();
    void showPrize(int goodsId, Ending ending, const std::vector<int>& tenIds);
    void startIdleLight();
    void markToday();
    void dim(const engine::NodePtr& box);

    int days_;
    int today_;
    int free_ = 0;
    bool inRolling_ = false;
    bool httpOk_ = false;
    bool closed_ = false;
    dialog::Step onClose_;
    std::vector<engine::NodePtr> bgs_;
    engine::NodePtr content_;
    engine::NodePtr drawArea_;
    engine::NodePtr wheel_;
    engine::NodePtr spinLight_;
    engine::NodePtr idleLight_;
    std::shared_ptr<engine::Button> signBtn_, signedBtn_, drawBtn_, vipBtn_, shopBtn_;
    std::shared_ptr<engine::TouchListener> swallow_;
};
