#pragma once
// Small pieces the feature modules of the connection object share.

#include <utility>

class RequestBody;

namespace net {

// Takes the callback out of its slot and leaves the slot empty, so a callback that sends the
// request again finds its slot free for the new callback.
template <typename F>
F takeSlot(F& slot) {
    F taken = std::move(slot);
    slot = nullptr;
    return taken;
}

// True when the body does not fit its fields or a frame; the request then goes to
// SocketSendLuaData only to be logged and dropped there.
bool refusedBeforeSending(int id, const RequestBody& body);

}  // namespace net
