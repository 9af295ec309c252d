#pragma once
// Horn broadcasts and table chat: requests, replies and their callback slots.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.
//
// Chat lines (request 16, notice 786): "<type>&<index>*<content>"; seat-to-seat expressions
// (notice 786 only): "<source uid>#<index>*<target uid>".

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

class MainLayer;
class QXByteArray;

class NetChat {
public:
    using BrocastCallback = std::function<void(int result)>;

    // Sends the horn text (17); the reply (24593) calls the callback with its result byte.
    // A new request replaces a callback still waiting.
    void reqBrocast(const std::string& text, BrocastCallback callback = {});
    // Sends a chat line (16); the server answers with the chat notice to the table.
    void sendNotifyChat(const std::string& text);

    void onBrocastResp(QXByteArray& reader);
    void onNotifyBrocast(QXByteArray& reader);
    void onNotifyChat(QXByteArray& reader);

    BrocastCallback brocastMsgCb;

    // Where the notices go; the defaults are the broadcast queue and the round controller.
    struct ChatHooks {
        // onBroadcast of GlobalFunction without a position.
        std::function<void(const nlohmann::json& record)> queueBroadcast;
        std::function<void(MainLayer& layer, const nlohmann::json& chat)> onSendChat;
        std::function<void(MainLayer& layer, const nlohmann::json& expression)> onSendExpression;
        // updateMyInfo of utils without arguments.
        std::function<void()> updateMyInfo;
    };
    ChatHooks chatHooks;

protected:
    NetChat();
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initChatMsgFun();
};
