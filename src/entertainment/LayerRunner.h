#pragma once
// The ten-prize panel of a diamond draw: "中奖结果" over ten boxes in two rows of five, each
// with the icon and the shortened amount of its prize (looked up by id in `drawConfig` of
// `game`), in the order of the list. It only shows; "确 定" runs the callback once and removes
// the panel, which never closes by itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/Node.h>

class LayerRunner : public engine::LayerColor {
public:
    static constexpr std::uint8_t kDim = 120;
    static constexpr engine::Size kPanel{600, 320};
    static constexpr engine::Size kBoxSize{100, 90};

    static std::shared_ptr<LayerRunner> create(std::vector<int> prizeIds, std::function<void()> onClose);
    LayerRunner(std::vector<int> prizeIds, std::function<void()> onClose);

    // Below 100,000 the plain digits; else the ten-thousands with only the decimals needed and
    // "万" (150,000 → "15万", 125,000 → "12.5万").
    static std::string numberFormat(std::int64_t value);
    // The box text of a prize record, empty for a record of no known type.
    static std::string prizeText(const nlohmann::json& prize);

    const std::vector<int>& prizeIds() const { return ids_; }
    engine::NodePtr panel() const { return panel_; }
    std::shared_ptr<engine::Button> okButton() const { return ok_; }
    // Runs the callback (once) and removes the panel.
    void closeScreen();

private:
    void build();

    std::vector<int> ids_;
    std::function<void()> onClose_;
    bool closed_ = false;
    engine::NodePtr panel_;
    std::shared_ptr<engine::Button> ok_;
};
