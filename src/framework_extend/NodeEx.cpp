/*
 * Builds timers out of engine actions, so the node's action list is the only place where pending
 * work is kept. The timeouts and the button delay share waitThenCall(), which puts a wait before a
 * call. The button delay also tags its action, and that tag is how a later call or delayBtnSch()
 * finds the pending restore.
 */
#include "framework_extend/NodeEx.h"

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Widget.h"

namespace NodeEx {
namespace {

// Marks the pending restore of a button among the node's actions.
constexpr int kButtonDelayActionTag = 0x0B7D;

constexpr std::uint8_t kEnabledOpacity = 255;
constexpr std::uint8_t kDisabledOpacity = 180;

std::shared_ptr<engine::Sequence> waitThenCall(std::function<void()> callback, double seconds) {
    return engine::Sequence::create({engine::DelayTime::create(seconds), engine::CallFunc::create(std::move(callback))});
}

}  // namespace

TimerHandle setTimeout(engine::Node& node, std::function<void()> callback, double seconds) {
    return node.runAction(waitThenCall(std::move(callback), seconds));
}

TimerHandle setInterval(engine::Node& node, std::function<void()> callback, double seconds) {
    // Repeats the whole sequence, so the wait comes before each call, the first included.
    return node.runAction(engine::RepeatForever::create(waitThenCall(std::move(callback), seconds)));
}

TimerHandle setIntervalAndRun(engine::Node& node, std::function<void()> callback, double seconds) {
    // Must run before the move below, which leaves callback empty.
    callback();
    return setInterval(node, std::move(callback), seconds);
}

void clearInterval(engine::Node& node, const TimerHandle& handle) {
    if (handle)
        engine::Director::instance().actionManager().removeAction(handle);
    else
        node.stopAllActions();
}

void setNodeEnabled(engine::Node& node, bool enabled) {
    if (auto* widget = dynamic_cast<engine::Widget*>(&node))
        widget->setEnabled(enabled);
    else
        node.setTouchEnabled(enabled);
}

// With state false and 2 seconds, the button goes off at opacity 180 and comes on at 255 two
// seconds later. The restore sets the opposite of state, not what was there before. Companions
// keep their opacity.
void setButtonDelayState(const engine::NodePtr& button, bool state, double seconds,
                         const std::vector<engine::NodePtr>& companions, const EnableSetter& setEnabled) {
    if (!button) return;
    setEnabled(*button, state);
    button->setOpacity(state ? kEnabledOpacity : kDisabledOpacity);
    for (auto& other : companions)
        if (other) setEnabled(*other, state);

    // Without this an earlier restore would still fire at its old time and cut the new delay
    // short.
    button->stopActionByTag(kButtonDelayActionTag);

    // The action belongs to the button, so a strong reference inside it would be a cycle. For the
    // same reason the companions are restored only if the button still runs its actions.
    std::weak_ptr<engine::Node> weakButton = button;
    std::vector<std::weak_ptr<engine::Node>> weakCompanions(companions.begin(), companions.end());
    auto restore = waitThenCall(
        [weakButton, weakCompanions, state, setEnabled] {
            if (auto b = weakButton.lock()) {
                setEnabled(*b, !state);
                b->setOpacity(state ? kDisabledOpacity : kEnabledOpacity);
            }
            for (auto& weak : weakCompanions)
                if (auto other = weak.lock()) setEnabled(*other, !state);
        },
        seconds);
    restore->setTag(kButtonDelayActionTag);
    button->runAction(restore);
}

TimerHandle delayBtnSch(const engine::Node& button) { return button.getActionByTag(kButtonDelayActionTag); }

void startPopAction(engine::Node& node) {
    // The animation ends at scale 1, so any other scale the node had before is lost.
    node.setScale(0);
    node.runAction(engine::ScaleTo::create(kPopDuration, 1));
}

}  // namespace NodeEx
