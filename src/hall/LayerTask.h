#pragma once
// The task screen: a full-window panel with the daily tab (daily and one-off tasks) and the
// achievement tab, each row with its progress, its gold and a button that claims a finished
// task or leads to where the task is done; the second page holds the invite page. It opens on
// a page: 1 daily, 2 achievements, 3 invite (no tab selected). The protocol client's task-list
// refresh reaches it through the lobby's taskLayer (update).

#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/CheckBox.h>
#include <engine/CheckBoxGroup.h>
#include <engine/Label.h>
#include <engine/PageView.h>
#include <engine/ScrollView.h>
#include <engine/TouchDispatcher.h>

#include "net/NetTask.h"

class LayerTask : public engine::LayerColor, public TaskScreen {
public:
    static constexpr float kTabColumn = 150, kTitleBar = 80, kRowHeight = 70;
    static constexpr engine::Size kRowButton{140, 50};  // a row's claim or go-to button
    static constexpr int kClaimTag = 101;
    static constexpr double kClaimTimeout = 10;
    static constexpr const char* kReceivedInRow = "texture/task/task_received.png";
    static constexpr const char* kReceived = "texture/hall/task_received.png";

    static std::shared_ptr<LayerTask> create(int page = 1);
    explicit LayerTask(int page);

    int page() const { return page_; }
    int selectIndex() const { return selectIndex_; }

    using engine::LayerColor::update;  // the node's frame update stays callable
    void update() override;
    // Sorts the list (unclaimed before claimed, then the higher state, then the task id) and
    // rebuilds the rows, then the badges.
    void reloadList(nlohmann::json list);
    void addTaskNum();
    void closeScreen();

    // The strict order of the rows.
    static bool before(const nlohmann::json& a, const nlohmann::json& b);

    // --- what tests read ---
    std::shared_ptr<engine::CheckBoxGroup> tabs() const { return tabs_; }
    std::shared_ptr<engine::PageView> pages() const { return pages_; }
    std::shared_ptr<engine::ScrollView> list() const { return list_; }
    const nlohmann::json& shown() const { return shown_; }  // the rows' records, in order
    engine::NodePtr row(std::int64_t taskId) const;
    engine::NodePtr badge(int tab) const { return tab == 1 ? dailyBadge_ : achieveBadge_; }
    std::shared_ptr<engine::Button> closeButton() const { return close_; }

private:
    void build();
    void selectTab(int tab);
    nlohmann::json listOf(int tab) const;
    engine::NodePtr makeRow(const nlohmann::json& task, float width);
    void claim(const nlohmann::json& task);
    void goTo(const nlohmann::json& task);
    void setBadge(engine::NodePtr& badge, const std::shared_ptr<engine::CheckBox>& tab, int count);

    int page_;
    int selectIndex_ = 1;
    bool closed_ = false;
    std::optional<std::int64_t> claiming_;  // the task whose claim is in flight
    nlohmann::json shown_ = nlohmann::json::array();
    std::shared_ptr<engine::CheckBoxGroup> tabs_;
    std::shared_ptr<engine::CheckBox> dailyTab_, achieveTab_;
    std::shared_ptr<engine::Button> close_;
    std::shared_ptr<engine::PageView> pages_;
    std::shared_ptr<engine::ScrollView> list_;
    engine::NodePtr dailyBadge_, achieveBadge_;
    std::shared_ptr<engine::TouchListener> swallow_;
};
