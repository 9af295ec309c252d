#pragma once
// The lottery's win celebration over the panel: the won amount rising through the middle and
// fireworks, one burst after another, until a touch anywhere or 5 s remove it.

#include <cstdint>
#include <memory>
#include <random>

#include <engine/Node.h>

class LayerLotteryAnim : public engine::Layer {
public:
    static constexpr double kLifetime = 5;
    static std::shared_ptr<LayerLotteryAnim> create(std::int64_t gold);
    LayerLotteryAnim();

    // The win plate with the amount scaling in; nothing calls it.
    void showWin(std::int64_t gold);
    int bursts() const { return bursts_; }

private:
    void build(std::int64_t gold);
    void burst();

    std::minstd_rand random_{20};
    int bursts_ = 0;
};
