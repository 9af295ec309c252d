#pragma once
// The friend chat as the lobby holds it: the operator's chat services on test HTTP servers, unix
// time running with the fake clock, and the chat redrawn on every friend message as the lobby does.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "Http_url_config.h"
#include "UserWorld.h"
#include "engine/Director.h"
#include "game.h"
#include "net/Net.h"
#include "sim/Ledger.h"
#include "sim/operator/OperatorHttp.h"
#include "support/SceneQuery.h"
#include "user/FriendChatLayer.h"
#include "utils/CachedLists.h"

namespace user_test {

// Unix time at the fake clock's zero.
inline constexpr std::int64_t kStart = 1'700'000'000;

// Taps the chat's box, types `text` and presses send, a frame after each step.
template <class Frame>
void typeInChat(FriendChatLayer& chat, const std::string& text, Frame&& frame) {
    testsupport::tap(*chat.box());
    frame();
    chat.box()->insertText(text);
    frame();
}
template <class Frame>
void pressChatSend(FriendChatLayer& chat, Frame&& frame) {
    testsupport::tap(*testsupport::findByName(chat, "sendBtn"));
    frame();
}
template <class Frame>
void sayInChat(FriendChatLayer& chat, const std::string& text, Frame&& frame) {
    typeInChat(chat, text + "\n", frame);
    pressChatSend(chat, frame);
}

class FriendChatWorld : public UserWorld {
protected:
    // `friends` follow the customer-service record in the friend list.
    explicit FriendChatWorld(const nlohmann::json& friends)
        : ledger(std::make_shared<test_support::Ledger>()),
          site(test_support::operator_http::install({pictures, services, content}, ledger)) {
        HTTP_URL_CONFIG["SEND_KEFU_URL"] = services.url("/index.php?m=Usersperk");
        HTTP_URL_CONFIG["KEFU_URL"] = services.url("/index.php?m=Usersperk&a=myrecord");
        HTTP_URL_CONFIG["BROADCAST_LOG"] = services.url("/index.php?m=Sperk");
        Net.giftHooks.unixNow = [] {
            return kStart + static_cast<std::int64_t>(std::floor(engine::Director::instance().scheduler().now()));
        };
        game.friendList = nlohmann::json::array({utils::keFuRecord()});
        for (const auto& f : friends) game.friendList.push_back(f);
        game.configBase["cs_default"] = "";
        Net.addEventListener(NetConnection::FRIENDMSGEVENT, [](const nlohmann::json&) {
            if (auto chat = std::dynamic_pointer_cast<FriendChatLayer>(game.FriendChatLayer); chat && chat->parent())
                chat->update();
        });
        // Off the whole second, so that "the same second" means the same second.
        pumpFor(0.1);
    }

    std::shared_ptr<FriendChatLayer> open(const nlohmann::json& record) {
        auto chat = FriendChatLayer::create(record);
        game.FriendChatLayer = chat;
        game.tipLayer->addChild(chat, 1999);
        pumpFor(0.2);
        return chat;
    }
    void type(FriendChatLayer& chat, const std::string& text) { typeInChat(chat, text, [this] { frame(); }); }
    void pressSend(FriendChatLayer& chat) { pressChatSend(chat, [this] { frame(); }); }
    void say(FriendChatLayer& chat, const std::string& text) { sayInChat(chat, text, [this] { frame(); }); }

    test_support::TestHttpServer pictures, services, content;
    std::shared_ptr<test_support::Ledger> ledger;
    std::shared_ptr<test_support::operator_http::State> site;
    test_support::ScopedWritableFolder folder;
};

}  // namespace user_test
