#pragma once
// The paid interactive expression between two seats of the card table: it flies from the
// seat of location 1 to that of location 2 (`playerPositions` of `game`) and removes itself
// when done. Kinds 1..5; the art of each kind comes with its frame atlases.

#include <memory>

#include "engine/Node.h"

class LayerInteractive : public engine::Layer {
public:
    static constexpr double kFlightTime = 0.6;
    static constexpr double kHoldTime = 0.6;

    // `parentLayer` is the main layer whose seats are meant; the caller adds the result.
    static std::shared_ptr<LayerInteractive> create(engine::NodePtr parentLayer, int location1, int location2, int kind);
    LayerInteractive(int location1, int location2, int kind);

    int location1() const { return location1_; }
    int location2() const { return location2_; }
    int kind() const { return kind_; }

private:
    void start();

    int location1_, location2_, kind_;
    std::weak_ptr<engine::Node> parentLayer_;
};
