#pragma once
// Frame animations: a list of sprite frames shown one after another, the named cache of
// them, and the Animate action that plays one on a sprite.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Sprite.h"

namespace engine {

class Animation {
public:
    static std::shared_ptr<Animation> create(std::vector<SpriteFramePtr> frames, double delayPerFrame,
                                             unsigned loops = 1);
    // Frames by name from the sprite-frame cache; unknown names are left out (with a warning).
    static std::shared_ptr<Animation> createWithFrameNames(const std::vector<std::string>& names,
                                                           double delayPerFrame, unsigned loops = 1);

    const std::vector<SpriteFramePtr>& frames() const { return frames_; }
    double delayPerFrame() const { return delay_; }
    unsigned loops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    bool restoreOriginalFrame() const { return restore_; }
    void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
    double duration() const { return delay_ * frames_.size() * loops_; }

private:
    std::vector<SpriteFramePtr> frames_;
    double delay_ = 0.1;
    unsigned loops_ = 1;
    bool restore_ = false;
};
using AnimationPtr = std::shared_ptr<Animation>;

class AnimationCache {
public:
    static AnimationCache& instance();
    void addAnimation(AnimationPtr animation, const std::string& name);
    AnimationPtr getAnimation(const std::string& name) const;
    void removeAnimation(const std::string& name);
    void removeAll();

private:
    std::map<std::string, AnimationPtr> animations_;
};

// Plays an animation on a Sprite target (other nodes are left alone).
class Animate : public ActionInterval {
public:
    static std::shared_ptr<Animate> create(AnimationPtr animation);
    explicit Animate(AnimationPtr animation);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    ActionPtr clone() const override;
    AnimationPtr animation() const { return animation_; }

private:
    AnimationPtr animation_;
    SpriteFramePtr original_;
    int shown_ = -1;
};

}  // namespace engine
