/*
 * Builds animations from sprite frames, keeps them by name in a process-wide cache, and plays one
 * on a sprite as an interval action. Animate takes its length from the animation when constructed.
 * Starting remembers the sprite's frame, update() turns progress into a frame index, and stop()
 * can put the remembered frame back.
 */
#include "engine/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/ActionArena.h"
#include "engine/Log.h"

namespace engine {

std::shared_ptr<Animation> Animation::create(std::vector<SpriteFramePtr> frames, double delay, unsigned loops) {
    auto a = std::make_shared<Animation>();
    // Nulls go before the list is stored, so they take up no display time and update() can use
    // frames[index] unchecked.
    std::erase(frames, nullptr);
    a->frames_ = std::move(frames);
    a->delay_ = std::max(0.0, delay);
    a->loops_ = loops;
    return a;
}

std::shared_ptr<Animation> Animation::createWithFrameNames(const std::vector<std::string>& names, double delay,
                                                           unsigned loops) {
    std::vector<SpriteFramePtr> frames;
    // Unknown names are skipped, so the result can hold fewer frames than names, or none, in which
    // case update() does nothing.
    for (auto& name : names) {
        auto frame = SpriteFrameCache::instance().getSpriteFrame(name);
        if (!frame) {
            ENGINE_LOG(Warn) << "animation: no frame " << name;
            continue;
        }
        frames.push_back(frame);
    }
    return create(std::move(frames), delay, loops);
}

AnimationCache& AnimationCache::instance() {
    // Not destroyed at exit, so code that runs during static destruction can still reach the
    // cache.
    static AnimationCache* cache = new AnimationCache();
    return *cache;
}

void AnimationCache::addAnimation(AnimationPtr animation, const std::string& name) {
    // A null leaves an existing entry alone; a repeated name replaces it.
    if (animation) animations_[name] = std::move(animation);
}

AnimationPtr AnimationCache::getAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second;
}

void AnimationCache::removeAnimation(const std::string& name) { animations_.erase(name); }
void AnimationCache::removeAll() { animations_.clear(); }

std::shared_ptr<Animate> Animate::create(AnimationPtr animation) { return detail::makeAction<Animate>(std::move(animation)); }

// The base is initialised before animation_, so the duration is read before the pointer is moved
// from.
Animate::Animate(AnimationPtr animation)
    : ActionInterval(animation ? animation->duration() : 0), animation_(std::move(animation)) {}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Matches no index, so the first update sets a frame even when that is frame 0.
    shown_ = -1;
    auto* sprite = dynamic_cast<Sprite*>(target);
    original_ = sprite ? sprite->spriteFrame() : nullptr;
}

void Animate::update(double t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (!sprite || !animation_ || animation_->frames().empty()) return;
    const auto& frames = animation_->frames();
    const double n = static_cast<double>(frames.size());
    const double loops = std::max(1u, animation_->loops());
    // Frame k shows from k * delay; the last one stays at the end.
    long index = static_cast<long>(std::floor(t * n * loops + kEpsilon));
    // Four frames and two loops at t = 0.6 give floor(4.8) = 4, and 4 % 4 is frame 0 of the second
    // loop. At t = 1 the index would be 8 and wrap to frame 0, so the last frame is forced.
    if (t >= 1.0) index = static_cast<long>(frames.size()) - 1;
    index %= static_cast<long>(frames.size());
    if (index != shown_) {
        shown_ = static_cast<int>(index);
        sprite->setSpriteFrame(frames[index]);
    }
}

void Animate::stop() {
    if (animation_ && animation_->restoreOriginalFrame() && original_)
        if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setSpriteFrame(original_);
    ActionInterval::stop();
}

ActionPtr Animate::clone() const { return create(animation_); }

}  // namespace engine
