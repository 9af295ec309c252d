#pragma once
// The compare-target picker: over a dimmed screen a swinging hand points at each seat that may
// be chosen; any touch closes it and chooses the seat whose spot holds the touch (-1 for an
// unmarked spot or none). The callback runs once, also with -1 when the picker goes without a
// touch (the back key, the clearing of the overlays), so the caller can give its controls back.

#include <array>
#include <functional>
#include <memory>

#include <engine/Node.h>

class LayerCompareSelect : public engine::LayerColor {
public:
    using Callback = std::function<void(LayerCompareSelect& picker, int location)>;
    static constexpr float kColumn = 150, kSpotHalfWidth = 120, kSpotHalfHeight = 50, kHandOffset = 80;

    // marks[i] for location i + 1 (1..4): 1 = may be chosen.
    static std::shared_ptr<LayerCompareSelect> create(std::array<int, 4> marks, Callback callback);
    LayerCompareSelect();
    ~LayerCompareSelect() override;

    // The spot of a location 1..4 in design points.
    static engine::Vec2 spot(int location);
    // The location whose spot box holds the point, if it is marked; else -1.
    int locationAt(engine::Vec2 point) const;
    // Removes the picker without calling back.
    void dismiss();
    void onExit() override;

private:
    void build();
    void finish(int location);
    std::array<int, 4> marks_{};
    Callback callback_;
    bool done_ = false;
};
