#pragma once
// `TQQueue`: a first-in first-out queue whose entries are the argument lists of push().

#include <cstddef>
#include <deque>
#include <optional>

#include <nlohmann/json.hpp>

namespace tq {

class TQQueue {
public:
    template <typename... Args>
    TQQueue& push(const Args&... args) {
        queue_.push_back(nlohmann::json::array({nlohmann::json(args)...}));
        return *this;
    }
    // The oldest entry (its argument list), or nothing when empty.
    std::optional<nlohmann::json> pop() {
        if (queue_.empty()) return std::nullopt;
        nlohmann::json entry = std::move(queue_.front());
        queue_.pop_front();
        return entry;
    }
    TQQueue& clear() {
        queue_.clear();
        return *this;
    }
    std::size_t size() const { return queue_.size(); }
    bool empty() const { return queue_.empty(); }

private:
    std::deque<nlohmann::json> queue_;
};

}  // namespace tq
