#pragma once
// The leave confirmation the back key opens: at a card table (source 1) whether to go back to
// the lobby, in the lobby (source 2) whether to quit. It reminds the player of what staying
// brings (the online reward at the table; tomorrow's sign-in gold and the offers in the lobby)
// and offers a direct way to it. The caller adds it to `tipLayer` of game; it closes itself.
//
// The leave buttons run the leave step and leave the dialog open (the step changes the scene
// or ends the app); the stay button and every offer close it. A touch outside the box closes
// it without running anything.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog/DialogFrame.h"

struct BackStayOffer {
    std::optional<int> taskId;
    std::optional<std::int64_t> jushu;        // games still to play or win
    std::optional<std::string> time;          // time still needed for the online reward, as text
    std::optional<std::int64_t> taskNum;      // unfinished tasks
    std::optional<std::int64_t> activityNum;  // running activities
    dialog::Step cb1, cb2;
};

class LayerBackStay : public dialog::DialogFrame {
public:
    enum Source { kAtTable = 1, kInHall = 2 };

    static constexpr std::uint8_t kDim = 80;
    static constexpr engine::Size kTableBox{400, 260};
    static constexpr engine::Size kTableField{380, 150};
    static constexpr engine::Size kHallBox{440, 330};
    static constexpr engine::Size kHallField{420, 220};
    static constexpr engine::Size kTableTextBounds{365, 70};
    static constexpr const char* kTitle = "提示";
    static constexpr std::int64_t kDefaultSignInGold = 1000;
    static constexpr int kHighestVipLevel = 11;
    static constexpr int kShopDepth = 999;

    static std::shared_ptr<LayerBackStay> create(int source, dialog::Step leaveStep, int condition,
                                                 std::optional<BackStayOffer> offer = std::nullopt);
    LayerBackStay(int source, dialog::Step leaveStep, int condition, std::optional<BackStayOffer> offer);

    // The card table's reminder for a condition (empty for conditions it does not know).
    static std::string tableText(int condition, const BackStayOffer& offer);
    // Tomorrow's sign-in gold plus the daily login gold of the own VIP level.
    static std::int64_t tomorrowSignInGold();

    std::shared_ptr<engine::Button> leaveButton() const { return leave_; }
    std::shared_ptr<engine::Button> stayButton() const { return stay_; }
    const std::vector<std::shared_ptr<engine::Button>>& offerButtons() const { return offers_; }

protected:
    void onOutsideTap() override { close(); }

private:
    void buildTable();
    void buildHall();
    void addTitle(engine::Size box);
    engine::Vec2 addField(engine::Size box, engine::Size field);
    void addButtons(const std::string& leaveTitle, const std::string& stayTitle);
    void addOffer(const std::string& image, engine::Vec2 at, dialog::Step step, const std::string& before,
                  const std::string& highlighted, const std::string& after, engine::Color3B highlight);

    int condition_;
    dialog::Step leaveStep_;
    BackStayOffer offer_;
    std::shared_ptr<engine::Button> leave_, stay_;
    std::vector<std::shared_ptr<engine::Button>> offers_;
};
