#pragma once
// The card table's side of chat: the chat button that opens the picker, and the rules a
// picked item passes before it is shown at the own seat and sent (white space taken out of
// typed text, one message per 3 whole seconds of the clock, the word filter, the mute list,
// the broadcast log, the private table's play record).
//
// The own message is shown through the same chat display as the messages of the other seats
// (`onSendChat` in the chat hooks of `Net`, the round controller by default), with the flag
// `isMeShow` that asks it to show an own message.

#include <cstdint>
#include <string>

namespace engine {
class Node;
}
class LayerTable;

namespace TableChat {

inline constexpr const char* kTooFastText = "您发送过于频繁，限3秒发送一次！";
inline constexpr int kQuickGap = 3;           // whole seconds between two messages
inline constexpr int kPickerDepth = 1000;     // on tipLayer
inline constexpr std::size_t kPlayRecordCap = 300;
inline constexpr const char* kButtonName = "chatBtn";

// The chat button "#table_chat.png" at (30, 80); replaces one built before.
void addChatBtn(LayerTable& table);
// Opens the picker on tipLayer with sendChat as its callback (kept in chatPicker of the layer).
void openPicker(LayerTable& table);
// The picker's callback.
void sendChat(LayerTable& table, int type, int index, const std::string& content);
// The typed text as it goes out: white space and control characters taken out.
std::string packedText(const std::string& text);

}  // namespace TableChat
