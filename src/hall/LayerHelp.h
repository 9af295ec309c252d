#pragma once
// The help screen: game rules, common questions and the ways to get gold on three tabs, and
// the full version of the running package. Its pages are built a moment after it opens (a
// tab press before then does nothing); the questions page is filled the first time its tab
// is chosen.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <engine/Button.h>
#include <engine/CheckBoxGroup.h>
#include <engine/Label.h>
#include <engine/PageView.h>
#include <engine/ScrollView.h>
#include <engine/TouchDispatcher.h>

class LayerHelp : public engine::LayerColor {
public:
    static constexpr float kTabColumn = 150, kTitleBar = 80;
    static constexpr double kPagesDelay = 0.01;

    using Entry = std::pair<std::string, std::string>;  // title, text
    static const std::vector<Entry>& rules();
    static const std::vector<Entry>& questions();
    static const std::vector<std::string>& goldLines();  // heading first

    static std::shared_ptr<LayerHelp> create();
    LayerHelp();

    void selectTab(int tab);  // 1..3
    void closeScreen();

    // --- what tests read ---
    std::shared_ptr<engine::CheckBoxGroup> tabs() const { return tabs_; }
    std::shared_ptr<engine::PageView> pages() const { return pages_; }  // null until built
    std::shared_ptr<engine::ScrollView> list(int page) const { return page == 1 ? rules_ : questions_; }
    std::shared_ptr<engine::Label> versionLine() const { return version_; }
    std::shared_ptr<engine::Button> closeButton() const { return close_; }

private:
    void build();
    void buildPages();
    void fill(engine::ScrollView& list, const std::vector<Entry>& entries);

    bool questionsFilled_ = false;
    std::shared_ptr<engine::CheckBoxGroup> tabs_;
    std::shared_ptr<engine::PageView> pages_;
    std::shared_ptr<engine::ScrollView> rules_, questions_;
    std::shared_ptr<engine::Label> version_;
    std::shared_ptr<engine::Button> close_;
    std::shared_ptr<engine::TouchListener> swallow_;
};
