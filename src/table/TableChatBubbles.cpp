/*
 * Draws chat at a seat as short-lived nodes on the table layer. Both entry points first check that
 * the location is a seat with a player record and a known screen position, and draw nothing
 * otherwise. They then build the node, play its sound where it has one, and give it an action
 * sequence that ends in its own removal, so no caller has to clean up.
 */
#include "table/TableChatBubbles.h"

#include <algorithm>
#include <vector>

#include <engine/Actions.h>

#include "Constants.h"
#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "game.h"
#include "table/LayerTable.h"
#include "table/TableUtils.h"
#include "utils/PlayerValues.h"
#include "utils/Sound.h"

namespace TableChatBubbles {

namespace {

using nlohmann::json;

// The anchor decides which way a bubble grows with its text: {1, 0} pins the right bottom corner
// and {0, 0} the left one, while the own bubble widens evenly to both sides.
struct BubbleLook {
    engine::Vec2 offset;  // from the seat position
    const char* image;
    float height;
    float labelY;
    engine::Vec2 anchor;
};

// By side: the own seat, the right side (1, 2: grows to the left), the left side (3, 4).
// The bubbles stretch their middle third each way, which keeps a corner tail whole.
const BubbleLook kOwn{{0, 60}, "#chat_word_bg1.png", 38, 24, {0.5f, 0.5f}};
const BubbleLook kRight{{-35, 15}, "#chat_word_bg2.png", 32, 18, {1, 0}};
const BubbleLook kLeft{{35, 15}, "#chat_word_bg3.png", 32, 18, {0, 0}};

const BubbleLook& lookFor(int location) {
    if (location == LayerTable::kOwnLocation) return kOwn;
    return location <= 2 ? kRight : kLeft;
}

constexpr float kMinWidth = 50, kPadding = 30, kTextSize = 20;
constexpr std::uint8_t kBubbleOpacity = 230;

std::optional<engine::Vec2> seatAt(int location) {
    const auto it = game.playerPositions.find(location);
    if (it == game.playerPositions.end()) return std::nullopt;
    return it->second;
}

}  // namespace

void showChatWords(LayerTable& t, int location, int index, const std::string& content) {
    // The location is checked before the seat is looked up, so a number outside the seats does not
    // reach t.seat.
    const json* record = TableUtils::isSeatLocation(location) ? t.seat(location) : nullptr;
    const auto at = seatAt(location);
    if (!record || !at) return;
    std::string text = content;
    if (index > 0) {
        const auto& words = Constants::CHAT_WORDS;
        // The phrase is found by its index field, not by its place in the list; an unknown index
        // ends the call before a sound is played.
        const auto phrase = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.index == index; });
        if (phrase == words.end()) return;
        text = std::string(phrase->content);
        // Every gender other than 1, a missing one included, uses the "g" voice: index 3 then
        // plays audio/chat/g3.mp3.
        const std::string g = utils::wholeField(*record, "gender") == 1 ? "m" : "g";
        utils::playSound("audio/chat/" + g + std::to_string(index) + ".mp3");
    }
    text = stringex::getShortName(text, kTextWidth, kTextShown);

    const BubbleLook& look = lookFor(location);
    auto label = display::newTTFLabel(text, kTextSize);
    label->setColor({0, 0, 0});
    label->setAnchorPoint({0.5f, 0.5f});
    // A label 12 wide would give 42 and is raised to 50; one 100 wide gives 130.
    const float width = std::max(kMinWidth, label->width() + kPadding);
    auto bubble = engine::Scale9Sprite::create(look.image, {}, {width, look.height});
    bubble->setName("chatBubble");
    bubble->setAnchorPoint(look.anchor);
    bubble->setPosition(at->x + look.offset.x, at->y + look.offset.y);
    // A seat says one thing at a time: its newer words replace the bubble still shown there.
    for (const auto& old : std::vector<engine::NodePtr>(t.children()))
        if (old->name() == "chatBubble" && old->position() == bubble->position()) old->removeFromParent();
    bubble->setOpacity(kBubbleOpacity);
    // Without the cascade the fade would act on the background alone and leave the label at full
    // strength.
    bubble->setCascadeOpacityEnabled(true);
    label->setPosition(width / 2, look.labelY);
    bubble->addChild(label);
    bubble->runAction(engine::Sequence::create(
        {engine::DelayTime::create(kWordsStay), engine::FadeOut::create(kFade), engine::RemoveSelf::create()}));
    t.addChild(bubble, kZ);
}

void showChatEmoji(LayerTable& t, int location, int index) {
    if (index < 1 || index > kFaces || !TableUtils::isSeatLocation(location) || !t.seat(location)) return;
    const auto at = seatAt(location);
    if (!at) return;
    const std::string n = std::to_string(index);
    auto face = engine::Sprite::create("#game_face" + n + ".png", {60, 60});
    face->setName("chatFace");
    face->setPosition(at->x - (location == LayerTable::kOwnLocation ? 50 : 0), at->y);
    utils::playSound("audio/chat/game_face_" + n + ".mp3");
    // The two moves cancel out, so the face ends each bounce where it began. Two bounces take 1.6
    // s, and with the 0.8 s wait and the 0.5 s fade the face is gone after 2.9 s.
    auto bounce = engine::Sequence::create({engine::MoveBy::create(0.4, {0, 10}), engine::MoveBy::create(0.4, {0, -10})});
    face->runAction(engine::Sequence::create({engine::Repeat::create(bounce, 2), engine::DelayTime::create(0.8),
                                              engine::FadeOut::create(kFade), engine::RemoveSelf::create()}));
    t.addChild(face, kZ);
}

}  // namespace TableChatBubbles
