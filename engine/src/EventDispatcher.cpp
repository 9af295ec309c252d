/*
 * Delivers named events with a JSON payload to registered listeners, in the order they were added.
 * Listeners may add or remove others during a dispatch, because dispatch() works on a snapshot and
 * checks it against entries_.
 */
#include "engine/EventDispatcher.h"

#include <algorithm>

#include "engine/ErrorBoundary.h"

namespace engine {

ListenerHandle EventDispatcher::addListener(const std::string& name, Listener listener) {
    ListenerHandle handle = nextHandle_++;
    // Shared, so a listener that removes itself is not destroyed in the middle of its own call.
    entries_.push_back({handle, name, std::make_shared<Listener>(std::move(listener))});
    return handle;
}

void EventDispatcher::removeListener(ListenerHandle handle) {
    std::erase_if(entries_, [handle](const Entry& e) { return e.handle == handle; });
}

void EventDispatcher::removeListenersFor(const std::string& name) {
    std::erase_if(entries_, [&name](const Entry& e) { return e.name == name; });
}

void EventDispatcher::removeAllListeners() { entries_.clear(); }

bool EventDispatcher::hasListeners(const std::string& name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&name](const Entry& e) { return e.name == name; });
}

int EventDispatcher::dispatch(const std::string& name, const nlohmann::json& payload) {
    // Calls may change entries_ and invalidate its iterators. A listener added during the dispatch
    // waits for the next one.
    std::vector<std::pair<ListenerHandle, std::shared_ptr<Listener>>> targets;
    for (const Entry& e : entries_)
        if (e.name == name) targets.emplace_back(e.handle, e.listener);
    int called = 0;
    for (auto& [handle, listener] : targets) {
        const bool stillThere = std::any_of(entries_.begin(), entries_.end(),
                                            [h = handle](const Entry& e) { return e.handle == h; });
        // A listener removed by an earlier one in this round is not called or counted.
        if (!stillThere) continue;
        errors::guard("event listener", [&, &call = *listener] { call(payload); });
        ++called;
    }
    return called;
}

}  // namespace engine
