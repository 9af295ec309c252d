/*
 * Lays out the fixed questions and answers from top to bottom when the popup is built; after that
 * the only actions left are the two ways of removing it.
 */
#include "dialog/LayerVIPHelp.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<const char*, const char*>, 2> kQuestions{{
    {"1.什么是VIP?成为VIP有什么好处？", "VIP不仅是游戏中尊贵身份的象征，还可以享受额外的金币赠送，并有机会购买VIP特惠商品。"},
    {"2.如何获得VIP？", "充值成功，立即获得VIP资格；最近12个月累积充值越多，则VIP等级越高。"},
}};
constexpr float kMargin = 30;
}  // namespace

std::shared_ptr<LayerVIPHelp> LayerVIPHelp::create() { return std::make_shared<LayerVIPHelp>(); }

LayerVIPHelp::LayerVIPHelp() : PanelPopup(kPanel, "VIP介绍") {
    setName("vipHelp");
    const engine::Size text{kPanel.width - 2 * kMargin, 60};
    // With the 330 point panel the questions sit at 250 and 140 and their answers at 206 and 96.
    float y = kPanel.height - 80;
    int n = 0;
    for (const auto& [question, answer] : kQuestions) {
        ++n;
        addLabel(question, 20, {kMargin, y}, {0, 0.5f})->setName("q" + std::to_string(n));
        addLabel(answer, 18, {kMargin, y - 44}, {0, 0.5f}, text)->setName("a" + std::to_string(n));
        y -= 110;
    }
    addCloseButton([this] { removeFromParent(); });
}

// The base class ignores outside taps, so this override is what makes them close the help.
void LayerVIPHelp::onOutsideTap() { removeFromParent(); }
