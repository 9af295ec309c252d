/*
 * Groups dispatcher subscriptions so that they can be dropped together, either by the owner or by
 * a view leaving the scene. The owner's list holds the proxies strongly, the view holds a hidden
 * watch node, and watch and proxy know each other only weakly, so neither keeps the other alive.
 * Both ways of dropping end in the same removal, which may run more than once.
 */
#include "tq_framework/EventUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include <engine/Log.h>

#include "config.h"

namespace tq {

// A hidden, empty child of the view: it leaves the running scene together with the view and
// then drops the proxy's listeners. Invisible so that it widens no bounding box.
class EventProxyWatch : public engine::Node {
public:
    explicit EventProxyWatch(std::weak_ptr<EventProxy> proxy) : proxy_(std::move(proxy)) { setVisible(false); }
    void onExit() override {
        engine::Node::onExit();
        // The proxy may already be gone, since the watch stays in the view until it is detached;
        // then there is nothing to drop.
        if (auto proxy = proxy_.lock()) proxy->removeAllEventListeners();
    }

private:
    std::weak_ptr<EventProxy> proxy_;
};

namespace {

int gDebugLevel = DEBUG;

// Gives the readable name of a type, or the fallback when demangling fails. The demangler
// allocates its result with malloc, hence the free, which also accepts null.
std::string className(const std::type_info& type, const char* fallback) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : fallback;
    std::free(name);
    return out;
}

std::string format(const char* pattern, auto... args) {
    // Text beyond 511 characters is cut off, not overrun.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

}  // namespace

void watchView(const std::shared_ptr<EventProxy>& proxy, const engine::NodePtr& view) {
    auto watch = std::make_shared<EventProxyWatch>(proxy);
    proxy->watch_ = watch;
    view->addChild(watch);
}

// A cleared proxy needs no watch any more; detaching it keeps the view's children from
// piling up over repeated create / clear.
void dropWatch(EventProxy& proxy) {
    // The locked pointer keeps the node alive while its parent lets go of it.
    if (auto watch = proxy.watch_.lock()) watch->removeFromParent();
    proxy.watch_.reset();
}

EventProxy& EventProxy::addEventListener(const std::string& name, engine::EventDispatcher::Listener listener) {
    handles_.push_back(dispatcher_.addListener(name, std::move(listener)));
    return *this;
}

void EventProxy::removeAllEventListeners() {
    std::vector<engine::ListenerHandle> handles;
    // The member list is emptied before the first removal, so a second call, from the watch or
    // from clear, finds no handle to remove again.
    handles.swap(handles_);
    for (engine::ListenerHandle handle : handles) dispatcher_.removeListener(handle);
}

namespace EventUtils {

std::shared_ptr<EventProxy> create(EventProxyOwner& parent, engine::EventDispatcher& dispatcher,
                                   const engine::NodePtr& view, const Listeners& listeners) {
    if (gDebugLevel > 0) {
        std::string viewName = "View";
        if (view) {
            // Taking typeid of a reference to the node gives its most derived class; typeid of the
            // pointer would name only the pointer type.
            const engine::Node& node = *view;
            viewName = className(typeid(node), "View");
        }
        ENGINE_LOG(Debug) << format("%s add EventProxy of %s with %d handlers for %s.",
                                    className(typeid(parent), "Parent").c_str(),
                                    className(typeid(dispatcher), "Dispatcher").c_str(),
                                    static_cast<int>(listeners.size()), viewName.c_str());
    }
    auto proxy = std::make_shared<EventProxy>(dispatcher);
    if (view) watchView(proxy, view);
    parent.eventProxies().push_back(proxy);
    for (const auto& [name, handler] : listeners) proxy->addEventListener(name, handler);
    return proxy;
}

void clear(EventProxyOwner& parent) {
    std::vector<std::shared_ptr<EventProxy>> proxies;
    // The owner's list is empty from here on, while the local one keeps the proxies alive through
    // the loop and for the count logged below.
    proxies.swap(parent.eventProxies());
    for (const auto& proxy : proxies) {
        proxy->removeAllEventListeners();
        dropWatch(*proxy);
    }
    if (gDebugLevel > 0) {
        ENGINE_LOG(Debug) << format("%s remove %d proxys", className(typeid(parent), "Parent").c_str(),
                                    static_cast<int>(proxies.size()));
    }
}

void setDebugLevel(int level) { gDebugLevel = level; }

}  // namespace EventUtils
}  // namespace tq
