#pragma once
// The panel of the table's card-type lottery: the pot, the count of stakes, the countdown of
// the period, six type buttons (a stake of 20000 gold each), the drawn cards and the result.
// It reads `lottery`, `lotteryInfo` and `multiplebet` of `game`; fields that are missing or
// out of range count as not known: no type is drawn, a card that is no card shows its back,
// and betting counts as closed while the period's state is not known.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <engine/Button.h>
#include <engine/Label.h>
#include <engine/Node.h>
#include <engine/Sprite.h>

class LayerLottery : public engine::LayerColor {
public:
    static constexpr std::int64_t kStake = 20000;
    static constexpr std::int64_t kGoldFloor = 40000;
    static constexpr double kPayDelay = 1.5;
    static constexpr double kBetWait = 10;  // a bet unanswered this long frees the buttons
    static constexpr int kTypes = 6;
    static constexpr const char* kClosedText = "当前为开奖时间,请稍后下注!";
    static constexpr const char* kNoGoldText = "您的金币不够下注！";
    static constexpr const char* kFirstExplain = "请选择一个牌型进行押注，每次押注20000金币";
    static constexpr const char* kBackExplain = "请选择一个牌型进行押注，每次押注2万金币，当前金币不得低于4万";
    static constexpr const char* kLostText = "你没有押中上面的牌型！请再接再厉！";

    static std::shared_ptr<LayerLottery> create();
    LayerLottery();

    void setBtnState(int cardType);
    void betInit(std::optional<int> cardType = std::nullopt);
    void playWinning(int cardType);
    void onWinInfo();
    void cleanLayer();
    void cleanBtn();
    void updateTime();
    using engine::LayerColor::update;  // the node's frame update stays as it is
    void update();
    void payOther();
    void close();

    // The text of a card type 1..6 ("" for any other).
    static std::string typeText(int cardType);
    std::shared_ptr<engine::Button> typeButton(int cardType) const;
    std::string typeShown() const { return typeLabel_->string(); }
    std::string explanation() const { return explain_->string(); }
    std::string countdownCaption() const { return timeCaption_->string(); }
    std::string countdown() const { return time_->string(); }
    std::string pot() const { return pot_->string(); }
    std::string stakes() const { return betsTotal_->string(); }
    bool resultShown() const { return result_->isVisible(); }
    bool highlighted() const { return static_cast<bool>(highlight_); }
    // The frame each of the three cards shows.
    std::array<std::string, 3> cardFrames() const { return cardFrames_; }
    bool betInFlight() const { return betting_; }

private:
    void build();
    void showCards(bool faceUp);

    std::shared_ptr<engine::Label> typeLabel_, betsTotal_, timeCaption_, time_, pot_, explain_, result_;
    std::array<std::shared_ptr<engine::Button>, kTypes + 1> buttons_{};  // by card type
    std::array<std::shared_ptr<engine::Sprite>, 3> cards_{};
    std::array<std::string, 3> cardFrames_{};
    engine::NodePtr highlight_;
    engine::Vec2 explainHome_;
    std::optional<int> seenType_;  // the drawn type this panel has shown
    bool betting_ = false;
    bool closed_ = false;
};
