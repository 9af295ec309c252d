#pragma once
// The recharge promotion: a fixed promotion picture with a VIP payment button and the players'
// group link. Opened in the lobby its close button leads on to the notice board (addNotice);
// opened at a card table (atTable) it keeps the table's level and opens nothing when closed.

#include <memory>
#include <string>

#include <engine/Button.h>
#include <engine/Node.h>
#include <engine/TouchDispatcher.h>

class LayerRechargeActivities : public engine::LayerColor {
public:
    static constexpr const char* kPeriod = "活动时间:2016年7月1日-12月31日";

    // The pay source is kept for callers; the pay button always pays as ACTIVITY_GOOD.
    static std::shared_ptr<LayerRechargeActivities> create(std::string paySource, bool atTable = false);
    LayerRechargeActivities(std::string paySource, bool atTable);

    const std::string& paySource() const { return source_; }
    bool atTable() const { return atTable_; }
    // The close button: in the lobby the notice board may follow.
    void closeScreen();
    std::shared_ptr<engine::Button> closeButton() const { return close_; }
    std::shared_ptr<engine::Button> payButton() const { return pay_; }
    std::shared_ptr<engine::Button> groupButton() const { return group_; }

    // The notice board on tipLayer when NOTICE_FLAG is on, it was not shown this run and this
    // is the first login of the day; then it counts as shown.
    static void addNotice();

private:
    void build();
    void remove();

    std::string source_;
    bool atTable_;
    bool closed_ = false;
    std::shared_ptr<engine::Button> close_, pay_, group_;
    std::shared_ptr<engine::TouchListener> swallow_;
};
