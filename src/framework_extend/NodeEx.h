#pragma once
// Timers, the button delay and small chaining helpers for any node.
//
// A timer is an action run by its node (a wait, then the callback; once or for ever), and
// that action is the timer's handle. Timers therefore belong to their node: they advance
// only while the node is on the running scene and end, without a call, when the node is
// cleaned up. A handle can be stopped through any node.

#include <functional>
#include <memory>
#include <vector>

#include "engine/Action.h"
#include "engine/Node.h"

namespace NodeEx {

using TimerHandle = engine::ActionPtr;

// One call of `callback` after `seconds`.
TimerHandle setTimeout(engine::Node& node, std::function<void()> callback, double seconds);
// A call every `seconds`, the first one interval after the start, until stopped.
TimerHandle setInterval(engine::Node& node, std::function<void()> callback, double seconds);
// One call at once, then one after every interval.
TimerHandle setIntervalAndRun(engine::Node& node, std::function<void()> callback, double seconds);
// Stops the timer of `handle`, whichever node runs it (harmless when it has fired or was
// stopped already). Without a handle: stops every action of `node`, timers and animations.
void clearInterval(engine::Node& node, const TimerHandle& handle = nullptr);

// --- button delay -----------------------------------------------------------------------
// How a button is switched on and off. The default sets the enabled flag of a widget
// (push buttons, check boxes) and switches the touch handling of any other node.
using EnableSetter = std::function<void(engine::Node&, bool enabled)>;
void setNodeEnabled(engine::Node& node, bool enabled);

// Sets `button` and its companions enabled = state (the button alone at opacity 255 for
// true, 180 for false) and, `seconds` later, to the opposite. A call while a restore is
// pending replaces it, so the button comes back one full delay after the last call.
// Companions that are gone by then are skipped.
void setButtonDelayState(const engine::NodePtr& button, bool state, double seconds,
                         const std::vector<engine::NodePtr>& companions = {},
                         const EnableSetter& setEnabled = setNodeEnabled);
// The pending restore of a button (`delayBtnSch`), or nullptr.
TimerHandle delayBtnSch(const engine::Node& button);

// --- dialogs and chaining -------------------------------------------------------------------
inline constexpr double kPopDuration = 0.15;
void startPopAction(engine::Node& node);

// Scale 0, then to 1 in 0.15 s; hands the node back for chaining after adding a dialog.
template <class N>
std::shared_ptr<N> popAction(std::shared_ptr<N> node) {
    startPopAction(*node);
    return node;
}

template <class N> std::shared_ptr<N> scaleX(std::shared_ptr<N> node, float v) { node->setScaleX(v); return node; }
template <class N> std::shared_ptr<N> scaleY(std::shared_ptr<N> node, float v) { node->setScaleY(v); return node; }
template <class N> std::shared_ptr<N> posX(std::shared_ptr<N> node, float v) { node->setPositionX(v); return node; }
template <class N> std::shared_ptr<N> posY(std::shared_ptr<N> node, float v) { node->setPositionY(v); return node; }
template <class N> std::shared_ptr<N> skewX(std::shared_ptr<N> node, float v) { node->setSkewX(v); return node; }
template <class N> std::shared_ptr<N> skewY(std::shared_ptr<N> node, float v) { node->setSkewY(v); return node; }

}  // namespace NodeEx
