#pragma once
// The activity popup: two tabs of a past event ("首次双倍", "元旦大奖赛") over a page view,
// each page with its dates, its line and a "领 取" button without an action. A touch
// outside the panel closes it.

#include <memory>

#include <engine/CheckBoxGroup.h>
#include <engine/PageView.h>
#include <engine/TouchDispatcher.h>

class LayerActivity : public engine::LayerColor {
public:
    static std::shared_ptr<LayerActivity> create();
    LayerActivity();

    void closePopup();

    std::shared_ptr<engine::CheckBoxGroup> tabs() const { return tabs_; }
    std::shared_ptr<engine::PageView> pages() const { return pages_; }
    engine::NodePtr panel() const { return panel_; }

private:
    void build();

    engine::NodePtr panel_;
    std::shared_ptr<engine::CheckBoxGroup> tabs_;
    std::shared_ptr<engine::PageView> pages_;
    std::shared_ptr<engine::TouchListener> swallow_;
};
