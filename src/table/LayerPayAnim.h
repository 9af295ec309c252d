#pragma once
// The card table's quick-recharge badge: a pay button over a turning background. How fast the
// background turns, and whether the badge pulses, tells how thin the player's gold is against
// the table's current bet step; a tap runs the callback it was built with.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <engine/Button.h>
#include <engine/Node.h>
#include <engine/Sprite.h>

class LayerTable;

class LayerPayAnim : public engine::Node {
public:
    static constexpr int kPulseTag = 7401, kTurnTag = 7402;
    static constexpr double kTurnSeconds = 3, kPulseSeconds = 2;
    static constexpr float kPulseScale = 0.6f;
    static constexpr int kQuickPayDepth = 2999;  // the quick-pay window on tipLayer
    // On the table layer just under the seats (z 0): its turning background reaches over the
    // stake plate of the bottom right seat, which must stay readable over it.
    static constexpr int kTableZ = -1;

    static std::shared_ptr<LayerPayAnim> create(std::function<void()> onTap);
    LayerPayAnim();

    // (pulse, degrees per turn) for the gold against the bet step.
    static std::pair<bool, float> tableLevelSpeed(std::optional<std::int64_t> gold, std::optional<std::int64_t> betStep);
    // Stops the running motion where it stands and starts the one that matches.
    void animPlay(std::optional<std::int64_t> gold, std::optional<std::int64_t> betStep);

    // The badge of a card table: opens the quick-pay window with the table's recharge source,
    // lies on the table layer at z 0, is kept in payAnim of game and starts its motion from
    // the own gold and the current bet step.
    static std::shared_ptr<LayerPayAnim> addToTable(LayerTable& table);

    engine::NodePtr payNode;
    std::shared_ptr<engine::Button> payBtn;
    std::shared_ptr<engine::Sprite> payBg;

private:
    std::function<void()> onTap_;
};
