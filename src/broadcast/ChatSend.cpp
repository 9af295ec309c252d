#include "broadcast/ChatSend.h"

#include <algorithm>

#include "Constants.h"
#include "GlobalFunction.h"
#include "game.h"
#include "net/Net.h"
#include "utils/LogPost.h"

namespace broadcast {

namespace {

bool ownPlayerMuted() {
    if (!game.uid) return false;
    auto it = Net.BlackList.find(*game.uid);
    return it != Net.BlackList.end() && it->second;
}

void postLog(const std::string& text, int type) {
    if (sendHooks().postBroadcastLog) sendHooks().postBroadcastLog(text, type);
}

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

    postLog(text, game.currentScene.value_or(0));
    if (!ownPlayerMuted()) Net.reqBrocast(text, std::move(callback));

    game.displaytime = OWN_HORN_TICKS;
    nlohmann::json record = {{"type", 1}, {"nickname", ownNickname()}, {"msg", text}};
    if (game.uid) record["uid"] = *game.uid;
    GlobalFunction::LoadBroadcast(record);
}

void sendTypedChat(const std::string& text) {
    const int level = game.tableLevel.value_or(0);
    postLog(std::to_string(level) + ":" + std::to_string(game.tableId) + ":" + text, CHAT_LOG_TYPE);
    if (ownPlayerMuted()) return;
    Net.sendNotifyChat(std::to_string(Constants::CHAT_TYPE::INPUT) + "&0*" + text);
}

}  // namespace broadcast
