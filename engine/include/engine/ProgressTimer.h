#pragma once
// Shows part of a sprite by a percentage: as a bar growing from the midpoint along the
// change rate, or radially (a sweep clockwise from twelve o'clock around the midpoint;
// counter-clockwise when reversed). ProgressTo / ProgressFromTo animate the percentage.

#include "engine/Action.h"
#include "engine/Sprite.h"

namespace engine {

class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    static std::shared_ptr<ProgressTimer> create(std::shared_ptr<Sprite> sprite);
    ProgressTimer();

    std::shared_ptr<Sprite> sprite() const { return sprite_; }
    void setSprite(std::shared_ptr<Sprite> sprite);
    Type type() const { return type_; }
    void setType(Type type) { changeLook(type_, type); }
    float percentage() const { return percentage_; }
    void setPercentage(float percent);  // clamped to 0..100
    Vec2 midpoint() const { return midpoint_; }
    void setMidpoint(Vec2 midpoint) { changeLook(midpoint_, midpoint); }
    Vec2 barChangeRate() const { return rate_; }
    void setBarChangeRate(Vec2 rate) { changeLook(rate_, rate); }
    bool isReverseDirection() const { return reverse_; }
    void setReverseDirection(bool reverse) { changeLook(reverse_, reverse); }

    // Bar mode: the shown part of the sprite as fractions of its size (y up).
    Rect barPart() const;
    // Radial mode: whether the point (fractions of the size, y up) is inside the sweep.
    bool radialCovers(Vec2 fraction) const;

    void draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) override;

private:
    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Radial;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1, 1};
    bool reverse_ = false;
};

class ProgressFromTo : public ActionInterval {
public:
    static std::shared_ptr<ProgressFromTo> create(double duration, float from, float to);
    ProgressFromTo(double duration, float from, float to);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

protected:
    float from_, to_;
    bool fromCurrent_ = false;
};

// From the timer's current percentage.
class ProgressTo : public ProgressFromTo {
public:
    static std::shared_ptr<ProgressTo> create(double duration, float to);
    ProgressTo(double duration, float to);
    ActionPtr clone() const override;
};

}  // namespace engine
