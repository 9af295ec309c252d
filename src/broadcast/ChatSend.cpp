/*
 * Hands finished texts to the log, the server and the running ticker. sendHorn() prepares the
 * ticker record first, then leaves by one of three ways: muted, disconnected, or a paid request
 * whose reply decides whether the record is shown. sendTypedChat() has no such reply to wait for;
 * it logs and then sends. Both log through the replaceable hook.
 */
#include "broadcast/ChatSend.h"

#include <algorithm>

#include "Constants.h"
#include "GlobalFunction.h"
#include "game.h"
#include "LanguageConfig.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "utils/PaidRequest.h"
#include "utils/Toast.h"
#include "utils/LogPost.h"

namespace broadcast {

namespace {

// Without an own uid, without an entry, or with an entry holding false, the player is not muted.
bool ownPlayerMuted() {
    if (!game.uid) return false;
    auto it = Net.BlackList.find(*game.uid);
    return it != Net.BlackList.end() && it->second;
}

void postLog(const std::string& text, int type) {
    if (sendHooks().postBroadcastLog) sendHooks().postBroadcastLog(text, type);
}

// Falls back to an empty text, so the horn record always carries a nickname string.
std::string ownNickname() {
    if (game.player.is_object()) {
        auto it = game.player.find("nickname");
        if (it != game.player.end() && it->is_string()) return it->get<std::string>();
    }
    return std::string();
}

}  // namespace

SendHooks& sendHooks() {
    static SendHooks hooks = [] {
        SendHooks h;
        h.postBroadcastLog = [](const std::string& text, int type) { postBroadcastLog(text, type); };
        return h;
    }();
    return hooks;
}

void resetSendHooks() {
    sendHooks() = {};
    sendHooks().postBroadcastLog = [](const std::string& text, int type) { postBroadcastLog(text, type); };
}

void sendHorn(const std::string& input, std::function<void(int result)> callback) {
    std::string text = input;
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }), text.end());
    nlohmann::json record = {{"type", 1}, {"nickname", ownNickname()}, {"msg", text}};
    if (game.uid) record["uid"] = *game.uid;
    // Holds its own copy of the record, because the reply can arrive after sendHorn() has
    // returned.
    auto show = [record] {
        game.displaytime = OWN_HORN_TICKS;
        GlobalFunction::LoadBroadcast(record);
    };

    // This exit and the disconnected one never run the callback; it waits for a server reply.
    if (ownPlayerMuted()) {
        postLog(text, game.currentScene.value_or(0));
        show();
        return;
    }
    if (!Net.isConnected()) {
        postLog(text, game.currentScene.value_or(0));
        utils::showToast(std::string(Language::get("RECONNECT_SERVER4")));
        return;
    }
    // The horn is paid: while one waits for its reply another press sends nothing, and only an
    // accepted horn is shown, so a refused one never looks sent.
    const bool sent = utils::sendPaidRequest(NET_CONFIG::MSG_RESP_BROADCAST, [&] {
        Net.reqBrocast(text, [show, callback](int result) {
            if (result == 1) show();
            if (callback) callback(result);
        });
        return true;
    });
    if (sent) postLog(text, game.currentScene.value_or(0));
}

void sendTypedChat(const std::string& text) {
    const int level = game.tableLevel.value_or(0);
    // Logged before the mute check, so muted lines are logged too: level 2, table 15 and "hi" give
    // "2:15:hi".
    postLog(std::to_string(level) + ":" + std::to_string(game.tableId) + ":" + text, CHAT_LOG_TYPE);
    if (ownPlayerMuted()) return;
    Net.sendNotifyChat(std::to_string(Constants::CHAT_TYPE::INPUT) + "&0*" + text);
}

}  // namespace broadcast
