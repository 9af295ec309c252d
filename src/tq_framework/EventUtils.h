#pragma once
// `EventUtils`: listeners on an event dispatcher gathered in proxies. An owner remembers the
// proxies made for it and drops all their listeners at once (clear). A proxy tied to a view
// node drops its own listeners when that node leaves the running scene; without a view it
// keeps them until cleared.
//
// The dispatcher must outlive the proxies' listeners: clear an owner before its dispatcher
// goes. Listeners usually capture their owner, so an owner clears itself when it is destroyed.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <engine/EventDispatcher.h>
#include <engine/Node.h>

namespace tq {

class EventProxy {
public:
    explicit EventProxy(engine::EventDispatcher& dispatcher) : dispatcher_(dispatcher) {}
    EventProxy(const EventProxy&) = delete;
    EventProxy& operator=(const EventProxy&) = delete;

    EventProxy& addEventListener(const std::string& name, engine::EventDispatcher::Listener listener);
    void removeAllEventListeners();
    std::size_t listenerCount() const { return handles_.size(); }

private:
    friend void watchView(const std::shared_ptr<EventProxy>& proxy, const engine::NodePtr& view);
    friend void dropWatch(EventProxy& proxy);
    engine::EventDispatcher& dispatcher_;
    std::vector<engine::ListenerHandle> handles_;
    std::weak_ptr<engine::Node> watch_;  // the hidden child of the view that reports its exit
};

// What an object that makes proxies carries: the list of its proxies. Derive from it; its
// class name (the most derived one) shows in the debug lines.
class EventProxyOwner {
public:
    virtual ~EventProxyOwner() = default;
    std::vector<std::shared_ptr<EventProxy>>& eventProxies() { return eventProxies_; }

private:
    std::vector<std::shared_ptr<EventProxy>> eventProxies_;
};

namespace EventUtils {

using Listeners = std::vector<std::pair<std::string, engine::EventDispatcher::Listener>>;

// A proxy on `dispatcher` tied to `view` (none: never drops by itself), remembered by
// `parent`, with every {event name, handler} of `listeners` subscribed through it.
std::shared_ptr<EventProxy> create(EventProxyOwner& parent, engine::EventDispatcher& dispatcher,
                                   const engine::NodePtr& view, const Listeners& listeners);
// Removes the listeners of every proxy remembered for `parent` and forgets them.
void clear(EventProxyOwner& parent);

// Above 0 (config's DEBUG by default) create and clear write a debug line each.
void setDebugLevel(int level);

}  // namespace EventUtils
}  // namespace tq
