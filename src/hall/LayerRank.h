#pragma once
// The rank screen: the charm, wealth and yesterday's-diamond lists of the operator's rank
// server on three tabs, each row with place badge, avatar, VIP badge, nickname and value, and
// the own-rank line above them. Lists come from getRank of utils (memory and file caches,
// refreshed when expired): a cached list shows at once and a fresh answer rebuilds it. A list
// is asked for when its tab is first chosen and again only while none of its answers showed.
// A tap on a row's avatar asks the game server for that player's card.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/CheckBoxGroup.h>
#include <engine/Label.h>
#include <engine/ListView.h>
#include <engine/PageView.h>
#include <engine/TouchDispatcher.h>

class LayerRank : public engine::LayerColor {
public:
    static constexpr float kTabColumn = 150, kTitleBar = 80, kRowHeight = 80;
    static constexpr int kCardDepth = 1999;
    static constexpr int kRankSource = 10;  // the player card's source: rank lists
    static constexpr const char* kNotListedDiamonds = "您的排名：未上榜";

    struct Tab {
        const char* caption;
        int kind;               // sent to the rank server
        int list;               // the screen's list number
        const char* valueCaption;
    };
    static const std::array<Tab, 3>& tabList();

    static std::shared_ptr<LayerRank> create();
    LayerRank();

    // values: {list number, value caption}
    void loadDataList(int kind, const nlohmann::json& values);
    void dataLoading(int list, const nlohmann::json& rows, const std::string& valueCaption);
    void updateMyRank(int kind);
    void selectTab(int tab);  // 1..3
    void closeScreen();

    // The place line for kind k, or nothing when no own place is known.
    static std::optional<std::string> placeText(int kind);

    // --- what tests read ---
    std::shared_ptr<engine::CheckBoxGroup> tabs() const { return tabs_; }
    std::shared_ptr<engine::PageView> pages() const { return pages_; }
    std::shared_ptr<engine::ListView> listView(int list) const { return lists_.at(list - 1).view; }
    const nlohmann::json& rows(int list) const { return lists_.at(list - 1).rows; }
    bool loaded(int list) const { return lists_.at(list - 1).loaded; }
    std::shared_ptr<engine::Label> placeLine() const { return placeLine_; }
    std::shared_ptr<engine::Label> timeLine() const { return timeLine_; }
    std::shared_ptr<engine::Button> closeButton() const { return close_; }
    // The row of a place (1 = first) when it is built.
    engine::NodePtr row(int list, std::size_t place) const;

private:
    struct List {
        std::shared_ptr<engine::ListView> view;
        nlohmann::json rows = nlohmann::json::array();
        std::string caption;
        bool loaded = false;
    };

    void build();
    engine::NodePtr makeRow(const nlohmann::json& record, std::size_t place, const std::string& caption, float width);
    void openCard(const nlohmann::json& record);

    bool closed_ = false;
    std::array<List, 3> lists_;
    std::shared_ptr<engine::CheckBoxGroup> tabs_;
    std::shared_ptr<engine::PageView> pages_;
    std::shared_ptr<engine::Label> placeLine_, timeLine_;
    std::shared_ptr<engine::Button> close_;
    std::shared_ptr<engine::TouchListener> swallow_;
};
