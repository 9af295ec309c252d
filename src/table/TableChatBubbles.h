#pragma once
// What a chat message looks like at a seat of the card table: a speech bubble for a typed
// line or a quick phrase (with the phrase's voice), a bouncing face for an emoji (with its
// sound). Each stands on its own at z 500 of the layer and removes itself.

#include <string>

class LayerTable;

namespace TableChatBubbles {

inline constexpr int kZ = 500;
inline constexpr int kTextWidth = 40, kTextShown = 38;  // display width units of the short text
inline constexpr double kWordsStay = 4, kFade = 0.5;
inline constexpr int kFaces = 16;

// A bubble at the location's seat; an index above 0 shows that quick phrase (1..10) instead
// of `content` and plays its voice; another index above 10 shows nothing.
void showChatWords(LayerTable& t, int location, int index, const std::string& content);
// Face 1..16 at the location's seat; any other number shows nothing.
void showChatEmoji(LayerTable& t, int location, int index);

}  // namespace TableChatBubbles
