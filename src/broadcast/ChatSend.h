#pragma once
// What the horn dialog and the card table's chat do once a text has passed their own checks:
// post it to the broadcast and chat log, send it unless the own player is muted (`BlackList`
// of `Net`), and, for the horn, show it at once on the running ticker.

#include <functional>
#include <string>

namespace broadcast {

inline constexpr int CHAT_LOG_TYPE = 3;       // typed card-table chat in the broadcast log
inline constexpr double OWN_HORN_TICKS = 2;   // ticks the own horn holds the ticker

struct SendHooks {
    // The broadcast and chat log (text, kind): postBroadcastLog.
    std::function<void(const std::string& text, int type)> postBroadcastLog;
};
SendHooks& sendHooks();
void resetSendHooks();  // back to the defaults (tests)

// The own horn: line breaks removed; logged with the scene number as its kind; sent with
// reqBrocast of Net (the callback gets the reply's result) unless muted. It is shown as
// {type 1, own nickname, text, own uid}, holding the ticker for OWN_HORN_TICKS: a muted
// player's at once (it is never sent), any other only when the server accepted it (result 1).
// While disconnected the horn is dropped with the connection toast; while an earlier horn
// waits for its reply (or, past utils::kPaidRequestTimeout s, for the wealth re-read that
// settles it) a new one is neither sent nor logged.
void sendHorn(const std::string& text, std::function<void(int result)> callback = {});

// A typed card-table chat line: logged as "<table level>:<table id>:<text>" (kind
// CHAT_LOG_TYPE) and sent as the chat line "0&0*<text>" unless muted.
void sendTypedChat(const std::string& text);

}  // namespace broadcast
