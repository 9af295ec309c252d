#pragma once
// The raise picker: over a dimmed screen, the bet steps above the current one as chip buttons
// with their short amounts; the steps up to the current one are dimmed and cannot be chosen.
// The callback runs once, with the chosen step index (2..5) or -1 when a touch outside the
// step buttons cancels.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

class LayerAddVm : public engine::LayerColor {
public:
    using Callback = std::function<void(int stepIndex)>;
    static constexpr std::uint8_t kDimmedOpacity = 80;

    // `cellVm` is passed by the table and not used.
    static std::shared_ptr<LayerAddVm> create(std::optional<std::int64_t> cellVm, int curVmIndex,
                                              const nlohmann::json& vmSteps, Callback callback);
    LayerAddVm();

    // The step node of index 2..5 ("step<i>"), for tests and pictures.
    engine::NodePtr step(int index) const;
    void choose(int index);

private:
    void build(int curVmIndex, const nlohmann::json& vmSteps);
    Callback callback_;
    engine::NodePtr background_;
    bool done_ = false;
};
