/*
 * Draws the people around the table as named nodes on the layer and redraws them from JSON
 * records. Seat events go through chairOf, which drops records without a chair 1..4, and then to
 * drawSeat or a delete call; banker events end in drawBanker, with bankerFlash run first when one
 * is due. The functions keep no state of their own: bankerUid, guestDataInfo and the two label
 * handles live on the layer, and the own seat flag lives in game.player. buildOwnPlayer has to run
 * before the seatless count and the chat line can show, because it makes the labels that those
 * updates write to.
 */
#include "hundredTable/HundredSeats.h"

#include <algorithm>
#include <string>

#include <engine/Actions.h>
#include <engine/Animation.h>
#include <engine/Audio.h>
#include <engine/Director.h>
#include <engine/Label.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hundredTable/LayerHundredTable.h"
#include "net/Net.h"
#include "table/LayerTableView.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace HundredSeats {

using json = nlohmann::json;

namespace {

constexpr float kOwnAvatarWidth = 49.2f, kBankerAvatarWidth = 67.4f;
// The banker's flash frames the head from under it: drawn above, its border and light would
// cover the gold figure on its plate.
constexpr int kBankerZ = 2, kFlashZ = 1;

// The isGuest flag set to true means that the own player holds a seat. A player that is not an
// object, a missing flag and a flag that is not a boolean all count as not seated.
bool seated() {
    const auto it = game.player.is_object() ? game.player.find("isGuest") : game.player.end();
    return it != game.player.end() && it->is_boolean() && it->get<bool>();
}

// A text field up to its first NUL (the wire pads names with NULs; a full-width name has none).
std::string textOf(const json& record, const char* field) {
    const auto it = record.is_object() ? record.find(field) : record.end();
    std::string text = it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

// Works on its own copy, so the caller's record stays as received. A nickname that is not a string
// becomes empty, and a record without the field does not gain one.
json withCleanName(json record) {
    if (record.is_object() && record.contains("nickname")) record["nickname"] = textOf(record, "nickname");
    return record;
}

// Music counts as on unless the setting is the boolean false: missing settings, a missing field or
// a number such as 0 all leave it on.
bool musicOn() {
    const auto it = game.setting.is_object() ? game.setting.find("enableBgMusic") : game.setting.end();
    return it == game.setting.end() || !(it->is_boolean() && !it->get<bool>());
}

std::shared_ptr<engine::Label> label(const std::string& text, float size, engine::Vec2 at, engine::Color3B colour) {
    auto l = display::newTTFLabel(text, size, {.color = colour});
    l->setAnchorPoint({0.5f, 0.5f});
    l->setPosition(at);
    return l;
}

void fitWidth(engine::Node& avatar, float width) {
    if (avatar.contentSize().width > 0) avatar.setScale(width / avatar.contentSize().width);
}

// A seat's chair 1..4 from a record, or nothing.
std::optional<int> chairOf(const json& record) {
    const auto chair = utils::wholeField(record, "chairid");
    // The range is checked on the full-width number before the cast to int, so a huge value cannot
    // wrap round into 1..4.
    if (!chair || *chair < 1 || *chair > 4) return std::nullopt;
    return static_cast<int>(*chair);
}

}  // namespace

// The layer's "offsitBtn" must already exist for the count to appear, since the count label
// becomes a child of that button; without it t.offsitPlayerNums is left as it was. The gold label
// starts empty, with only its name, place and colour set here.
void buildOwnPlayer(LayerHundredTable& t) {
    const engine::Size s = engine::Director::instance().visibleSize();
    auto avatar = utils::getTablePlayerIcon(utils::AvatarRecord::of(game.player));
    // The stock picture steps in when the record yields no icon, because fitWidth and the lines
    // after it dereference the node.
    if (!avatar) avatar = engine::Sprite::create("texture/hundredTable/myHead.png", {50, 50});
    fitWidth(*avatar, kOwnAvatarWidth);
    avatar->setName("myAvatar");
    avatar->setPosition(55, 30);
    t.addChild(avatar, 2);
    auto name = display::newTTFLabel(stringex::getShortName(textOf(game.player, "nickname"), 10, 10), 16);
    name->setName("myNameLb");
    name->setPosition(95, 40);
    t.addChild(name, 2);
    auto gold = display::newTTFLabel("", 16, {.color = {255, 212, 173}});
    gold->setName("myGoldLb");
    gold->setPosition(95, 15);
    t.addChild(gold, 2);

    if (auto offsit = t.getChildByName("offsitBtn")) {
        auto count = label("0", 14, {offsit->contentSize().width / 2, 6}, {255, 255, 255});
        count->setName("offsitPlayerNums");
        offsit->addChild(count, 1);
        t.offsitPlayerNums = count;
    }
    // Measured from the right edge, so it follows the screen width: on a view 960 wide the label's
    // centre lies at x 790.
    auto chat = label("", 18, {s.width - 170, 85}, {255, 255, 255});
    chat->setName("chatLb");
    chat->setDimensions({300, 50});
    t.addChild(chat, 3);
    t.chatLb = chat;
}

// ---------------------------------------------------------------------------------------------
// Seats

void drawSeat(LayerHundredTable& t, const json& player, int chair, bool update) {
    // The tap callback gets only a weak reference, so a seat cannot keep the layer alive, and a
    // tap that arrives after the layer has gone does nothing.
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    LayerTableView::addBankerPlayer(
        withCleanName(player), t, chair,
        [weak](const json& record, int) {
            // Only the own seat answers a tap: it stands up at once.
            if (!weak.lock()) return;
            const auto me = utils::ownUid();
            // Testing me first matters: with the own uid unknown and no uid in the record, two
            // empty optionals would compare equal and a stranger's seat would answer the tap.
            if (me && utils::wholeField(record, "uid") == me) ::Net.applySitUpReq();
        },
        update);
}

void onSitDown(LayerHundredTable& t, const json& event) {
    const auto chair = chairOf(event);
    if (!chair) {
        ENGINE_LOG(Warn) << "hundred table: seat notice without a chair 1..4 ignored";
        return;
    }
    // A chair was found, so the event is an object and its copy can take a further field.
    json record = event;
    record["gender"] = game.player.is_object() ? game.player.value("gender", json(0)) : json(0);
    drawSeat(t, record, *chair);
    if (seated()) utils::showToast(kSeatedText);
}

// The chair is emptied for whoever stood up. The own flag is handled separately, by uid, so a
// notice with the own uid but no valid chair still clears it.
void onStandUp(LayerHundredTable& t, const json& event) {
    if (const auto chair = chairOf(event)) LayerTableView::deleteBankerPlayer(t, *chair);
    // Another player's stand-up is no news of the own seat.
    const auto me = utils::ownUid();
    if (!me || utils::wholeField(event, "uid") != me) return;
    // Read before the flag is cleared, so a repeated notice for the own player shows no second
    // toast.
    const bool was = seated();
    game.player["isGuest"] = false;
    if (was) utils::showToast(kStoodText);
}

void onGuestList(LayerHundredTable& t, const json& list) {
    if (!list.is_array()) return;
    // The list replaces the whole seating, so all four chairs are emptied first; otherwise players
    // absent from the new list would stay drawn. An empty array therefore clears the table, while
    // a value that is not an array has already returned and changes nothing.
    for (int chair = 1; chair <= 4; ++chair) LayerTableView::deleteBankerPlayer(t, chair);
    t.guestDataInfo = list;
    for (const json& entry : list)
        if (const auto chair = chairOf(entry)) drawSeat(t, entry, *chair);
}

// ---------------------------------------------------------------------------------------------
// Banker

void drawBanker(LayerHundredTable& t, const json& banker) {
    // Name, gold and picture are children of this one node, so removing it by name clears the
    // whole old banker and a redraw never stacks a second one.
    t.removeChildByName("bankerNode");
    auto node = engine::Node::create();
    node->setName("bankerNode");
    // The children are placed relative to this point, the name 50 above it and the gold 50 below,
    // so moving the banker means changing only this position.
    node->setPosition(t.bankerPoint());
    auto head = engine::Sprite::create(kBankerHead, {80, 80});
    node->addChild(head);
    auto avatar = utils::getTablePlayerIcon(utils::AvatarRecord::of(banker));
    if (avatar) {
        fitWidth(*avatar, kBankerAvatarWidth);
        node->addChild(avatar, 1);
    }
    auto name = label(stringex::getShortName(textOf(banker, "nickname"), 10, 10), 15, {0, 50}, {255, 255, 255});
    name->setName("bankerNameLb");
    node->addChild(name, 2);
    auto goldBg = engine::Sprite::create(kBankerGoldBg, {100, 22});
    goldBg->setPosition(0, -50);
    node->addChild(goldBg, 1);
    auto gold = label(utils::transNumber4(utils::wholeField(banker, "vm").value_or(0)), 14, {0, -50}, {255, 212, 173});
    gold->setName("bankerGoldLb");
    node->addChild(gold, 2);
    t.addChild(node, kBankerZ);
}

void bankerFlash(LayerHundredTable& t) {
    // A second change during a running flash starts it afresh instead of laying two over each
    // other. Left alone, border and light each remove themselves at the end of their actions.
    t.removeChildByName("bankerFlash");
    t.removeChildByName("bankerLight");
    const engine::Vec2 at = t.bankerPoint();
    auto border = engine::Sprite::create(kFlashBorder, {96, 96});
    border->setName("bankerFlash");
    border->setPosition(at);
    // Starts invisible because the first step is a fade in.
    border->setOpacity(0);
    std::vector<engine::FiniteTimeActionPtr> blink;
    for (int i = 0; i < 3; ++i) {
        blink.push_back(engine::FadeIn::create(kFlashFade));
        blink.push_back(engine::FadeOut::create(kFlashFade));
    }
    // Three blinks of 0.6 s in and 0.6 s out take 3.6 s; with this pause the border goes after 4.2
    // s.
    blink.push_back(engine::DelayTime::create(kFlashFade));
    blink.push_back(engine::RemoveSelf::create());
    border->runAction(engine::Sequence::create(std::move(blink)));
    t.addChild(border, kFlashZ);

    auto& frames = engine::SpriteFrameCache::instance();
    // The atlas has to be in the frame cache before the sprite and the animation below ask for its
    // frames by name.
    frames.addSpriteFramesWithFile(std::string(kLightAtlas) + ".plist", std::string(kLightAtlas) + ".png");
    std::vector<std::string> names;
    for (int i = 1; i <= kLightFrames; ++i) names.push_back("button_light" + std::to_string(i) + ".png");
    auto light = engine::Sprite::create("#" + names.front(), {120, 120});
    light->setName("bankerLight");
    light->setPosition(at);
    // Builds a new animation on each call, so the sequence gets two separate ones, each showing 7
    // frames in 0.8 s, about 0.114 s a frame. The names are captured by reference, which holds
    // only because the lambda is not used beyond this function.
    auto once = [&names] {
        return engine::Animate::create(engine::Animation::createWithFrameNames(names, kLightLength / kLightFrames));
    };
    light->runAction(engine::Sequence::create({once(), engine::DelayTime::create(0.0), once()}));
    // Runs beside the first action as its clock: the two passes end at 1.6 s and the light is
    // removed at 1.7 s.
    light->runAction(engine::Sequence::create({engine::DelayTime::create(kLightGone), engine::RemoveSelf::create()}));
    t.addChild(light, kFlashZ);
}

// A snapshot flashes even when the banker is the one already known, and it alone starts the banker
// music. A missing uid is stored as 0.
void onBankerSnapshot(LayerHundredTable& t, const json& event) {
    t.bankerUid = utils::wholeField(event, "uid").value_or(0);
    bankerFlash(t);
    drawBanker(t, event);
    if (musicOn()) engine::Audio::shared().playMusic(kBankerMusic, true);
}

void onBankerNotice(LayerHundredTable& t, const json& event) {
    if (!event.is_object()) return;
    const std::int64_t uid = utils::wholeField(event, "uid").value_or(0);
    // Compared before bankerUid is overwritten, or no change would ever be seen. After a snapshot
    // for uid 7, a notice for uid 7 only redraws the plate, while one for uid 9 flashes as well.
    if (uid != t.bankerUid) bankerFlash(t);
    t.bankerUid = uid;
    drawBanker(t, event);
}

// ---------------------------------------------------------------------------------------------
// Counts and chat

void onOffSeatCount(LayerHundredTable& t, const json& event) {
    // A missing or negative number shows as 0.
    const std::int64_t n = std::max<std::int64_t>(0, utils::wholeField(event, "playerNum").value_or(0));
    // The cast gives null when buildOwnPlayer found no button to put the label on, and the count
    // is then dropped.
    if (auto count = std::dynamic_pointer_cast<engine::Label>(t.offsitPlayerNums)) count->setString(std::to_string(n));
}

void showChatLine(LayerHundredTable& t, const std::string& content) {
    if (t.chatLb) t.chatLb->setString(stringex::splitTextLines(content, kChatLineWidth).first);
}

}  // namespace HundredSeats
