#pragma once
// What a chat with one friend asks of the open friends screen, so the chat need not know it.

#include <cstdint>

class FriendsView {
public:
    // Refreshes that friend's unread badge; nothing when it has no row yet.
    virtual void update(std::int64_t uid) = 0;

protected:
    ~FriendsView() = default;
};
