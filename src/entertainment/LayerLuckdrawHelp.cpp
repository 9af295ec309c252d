/*
 * Assembles the wheel's rules as text and shows them in a closable panel. The constructor asks
 * rules() for the lines once, so the panel keeps the VIP figures `game` held when it was built.
 */
#include "entertainment/LayerLuckdrawHelp.h"

#include <engine/Json.h>

#include "LanguageConfig.h"
#include "game.h"

using nlohmann::json;

namespace {

constexpr int kTopVipLevel = 12;

std::string freeDraws(int level) {
    const json& rows = game.vip;
    // The VIP level is the row index, so a missing or malformed row yields an empty text and the
    // rule still prints, just without its number.
    if (!rows.is_array() || level >= static_cast<int>(rows.size()) || !rows[level].is_object()) return "";
    const auto draws = engine::wholeField<std::int64_t>(rows[level], "raffleticketnum");
    return draws ? std::to_string(*draws) : "";
}

}  // namespace

std::vector<std::string> LayerLuckdrawHelp::rules() {
    std::string levels;
    for (int level = 1; level <= kTopVipLevel; ++level) {
        const std::string values[] = {std::to_string(level), freeDraws(level)};
        // Each level but the last brings its own comma, so the list ends cleanly at VIP12.
        levels += Language::formatText(level < kTopVipLevel ? "VIP%s(%s次)," : "VIP%s(%s次)", values);
    }
    const std::string first[] = {freeDraws(0), levels};
    return {Language::formatText("１、VIP0每日免费抽奖%s次,%s", first), "2、优先使用免费次数，转盘固定1倍",
            "3、金币抽奖每次消耗1万金币，可使用转盘倍数，消耗与回报数相同", "4、钻石10连抽每次消耗10钻石，转盘固定1倍",
            "5、转盘开始后,退出界面或游戏,不影响结算结果"};
}

std::shared_ptr<LayerLuckdrawHelp> LayerLuckdrawHelp::create() { return std::make_shared<LayerLuckdrawHelp>(); }

LayerLuckdrawHelp::LayerLuckdrawHelp() : PanelPopup(kPanel, "", kDim) {
    setName("luckdrawHelp");
    panel()->removeChildByName("title");
    addLabel("帮助", 32, {kPanel.width / 2, kPanel.height - 26})->setName("title");
    addLabel("游戏规则说明", 22, {kPanel.width / 2, kPanel.height - 64})->setName("heading");
    addCloseButton([this] { removeFromParent(); });
    std::string text;
    for (const std::string& line : rules()) text += (text.empty() ? "" : "\n") + line;
    // The anchor is the top left corner, so the text hangs down from there, wrapped at 480 - 44 =
    // 436.
    addLabel(text, 18, {22, kPanel.height - 86}, {0, 1}, {kPanel.width - 44, 0})->setName("rules");
}
