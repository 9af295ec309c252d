/*
 * Builds a chat layer from a friend record and keeps its own copy of it.
 */
#include "user/FriendScreens.h"

std::shared_ptr<FriendChatLayer> FriendChatLayer::create(const nlohmann::json& friendRecord) {
    return std::make_shared<FriendChatLayer>(friendRecord);
}

FriendChatLayer::FriendChatLayer(const nlohmann::json& friendRecord) : record_(friendRecord) {
    // Without a whole-number uid, uid_ stays 0.
    if (record_.is_object() && record_.contains("uid") && record_["uid"].is_number_integer())
        uid_ = record_["uid"].get<std::int64_t>();
}
