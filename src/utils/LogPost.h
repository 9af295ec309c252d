#pragma once
// Fire-and-forget reports to the operator's log endpoints: error reports, the texts players
// broadcast or chat, and shop clicks. Nothing waits for an answer, nothing is retried and
// nothing is shown; a failed post leaves only the HTTP layer's console line.
//
// The posts carry the uid, scene, version and the given text, never an account password.

#include <string>

// Error report to ERROR_URL as plain form fields uid, type, err, ver (20 s). uid is the own
// uid, 100 before the first login; type is the current scene, 0 when there is none.
void postError(const std::string& text);

// Broadcast and chat log to BROADCAST_LOG: "params" = {uid, type, err, ver} (10 s). Sends
// nothing for an empty text.
void postBroadcastLog(const std::string& text, int type = 1);

namespace utils {

inline constexpr int BEHAVIOR_SHOP = 2;  // the only kind of behaviour that is logged

// Behaviour log to LOG_URL for type 2: "params" = {tname 2, user_id, viplevel, gold, bNum,
// ename} (20 s). Other types send nothing.
void behavior(int type, const std::string& name);

}  // namespace utils
