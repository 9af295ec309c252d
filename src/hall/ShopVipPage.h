#pragma once
// The VIP tab of the shop: the player's level, the privileges of a chosen level, the progress
// of the paid total towards the next level with the hint and the add-VIP button, and the strip
// of levels 1 to 18. The shop empties its VIP page and builds this again on every refresh.
//
// A level the VIP table has no row for shows the privileges of level 12's row (read, never
// stored into the table: the bank caps, fees and sales read the same rows). A row with a pay
// count of 0 counts as reached.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/LoadingBar.h>
#include <engine/ScrollView.h>

#include "framework_extend/display.h"

class ShopVipPage : public engine::Node {
public:
    static constexpr int kTopLevel = 18;
    static constexpr int kFallbackLevel = 12;
    static constexpr float kEntryWidth = 140;
    static constexpr int kPrivilegeLines = 8;
    static constexpr double kBuildScrollPerLevel = 0.1, kTapScroll = 0.5;

    // `shop` is the parent of the add-VIP purchase.
    static std::shared_ptr<ShopVipPage> create(engine::Size size, std::weak_ptr<engine::Node> shop);
    ShopVipPage(engine::Size size, std::weak_ptr<engine::Node> shop);

    // Builds the contents from the player record.
    void vipContent();
    // Fills the privilege box for a level tapped in the strip.
    void setVIPValue(int level);
    void tapLevel(int level);

    // The record of a level: its row of the VIP table, else level 12's, else an empty record.
    static const nlohmann::json& levelRecord(int level);
    // A whole number of fen in yuan, as a plain decimal without trailing zeros (150 -> "1.5").
    static std::string yuan(std::int64_t fen);
    // How far the strip stands scrolled for a level: one entry per level above 3, up to 16.
    static float stripOffset(int level);

    int shownLevel() const { return shownLevel_; }
    int selectedLevel() const { return selectedLevel_; }
    std::shared_ptr<display::TTFLabel> line(int number) const;  // 1..8
    std::shared_ptr<engine::ScrollView> strip() const { return strip_; }
    std::shared_ptr<engine::LoadingBar> bar() const { return bar_; }

private:
    void addPrivilegeBox();
    void addProgress();
    void addStrip();
    void drawStrip();
    void fillLines(int level, bool building);

    std::weak_ptr<engine::Node> shop_;
    int shownLevel_ = 1;
    int selectedLevel_ = 1;
    std::shared_ptr<display::TTFLabel> lines_[kPrivilegeLines];
    std::shared_ptr<engine::ScrollView> strip_;
    std::shared_ptr<engine::LoadingBar> bar_;
};
