#pragma once
// A vertical list in a clipped window that rolls its content down, one speed step per frame,
// and comes to rest exactly on a target item. The slot machine's reels are made of it.
//
// Items are stacked from the top in the order added; reload() shows the first item in the
// window. Until a roll is asked for, the frame step holds the container at y 0, which shows
// the last item; rollToTargetPosition(n) then runs the container down n item heights, slowing
// as it nears the end (never below MIN_SPEED px a frame), so item n + 1 from the bottom ends in
// the window. The roll sets the container's place every frame; the view takes no drags.

#include <memory>
#include <string>
#include <vector>

#include <engine/ScrollView.h>

class UIRollView : public engine::ScrollView {
public:
    enum RollDirection { ROLL_DOWN = 1 };
    static constexpr float START_SPEED = 18;
    static constexpr float MIN_SPEED = 0.4f;

    struct Params {
        engine::Rect viewRect;  // the window, in the parent's coordinates
        Direction direction = Direction::Vertical;
        float itemHeight = 0;
        int totalCount = 0;
        int rollDirection = ROLL_DOWN;
    };
    static std::shared_ptr<UIRollView> create(const Params& params);

    // An item for this view: an empty node of the window's width and the item height.
    engine::NodePtr newItem() const;
    // Appends an item; its width becomes the window's width.
    void addItem(engine::NodePtr item);
    // Lays the items out top first and shows the first one.
    UIRollView& reload();
    // Rolls `count` items further; a count of 0 or less leaves the view where it stands.
    void rollToTargetPosition(int count);

    const std::string& inState() const { return inState_; }
    bool isRolling() const { return inState_ == kRoll; }
    const std::vector<engine::NodePtr>& items() const { return items_; }
    float itemHeight() const { return itemHeight_; }
    int totalCount() const { return totalCount_; }
    float targetY() const { return targetY_; }
    float speedY() const { return speedY_; }
    float totalMoveY() const { return totalMoveY_; }

    static constexpr const char* kStop = "stop";
    static constexpr const char* kRoll = "roll";

protected:
    bool acceptsDrags() const override { return false; }

private:
    void checkRollStatus_();
    void reckons();

    std::vector<engine::NodePtr> items_;
    float itemHeight_ = 0;
    int totalCount_ = 0;
    int rollDirction_ = ROLL_DOWN;
    float deltaY_ = -1;
    float speedY_ = 0;
    float targetY_ = 0;
    int targetItemPos_ = 0;
    float totalMoveY_ = 0;
    float currentY_ = 0;
    int reckon_ = 0;
    float slowSpeedY_ = 1;
    std::string inState_ = kStop;
};
