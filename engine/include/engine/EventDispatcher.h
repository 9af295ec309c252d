#pragma once
// Named events on plain objects. Payloads are JSON values (an event without data sends
// null). Listeners may be added or removed while an event is being dispatched: one removed
// during a dispatch is not called any more, one added during it waits for the next event.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

using ListenerHandle = std::uint64_t;  // 0 never names a listener

class EventDispatcher {
public:
    using Listener = std::function<void(const nlohmann::json& payload)>;

    ListenerHandle addListener(const std::string& name, Listener listener);
    void removeListener(ListenerHandle handle);  // harmless for unknown handles
    void removeListenersFor(const std::string& name);
    void removeAllListeners();
    bool hasListeners(const std::string& name) const;
    // Calls the listeners of `name` in the order they were added; returns how many ran.
    int dispatch(const std::string& name, const nlohmann::json& payload = nullptr);

private:
    struct Entry {
        ListenerHandle handle;
        std::string name;
        std::shared_ptr<Listener> listener;
    };
    ListenerHandle nextHandle_ = 1;
    std::vector<Entry> entries_;
};

}  // namespace engine
