/*
 * Lets feature modules catch an unsendable request early, while SocketSendLuaData still logs why
 * it was refused.
 */
#include "net/FeatureHelpers.h"

#include "net/Frame.h"
#include "net/Net.h"
#include "net/RequestBody.h"

namespace net {

bool refusedBeforeSending(int id, const RequestBody& body) {
    if (body.ok() && body.bytes().size() <= frame::MAX_BODY) return false;
    ::Net.SocketSendLuaData(id, body);
    return true;
}

}  // namespace net
