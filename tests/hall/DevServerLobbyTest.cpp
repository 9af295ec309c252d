// The way the desktop build is played against the development server, on the fake clock: the
// login scene, the guest button, the lobby with its figures and online count, a room tap into a
// card table and back to the lobby, which then opens no daily popup and asks for the online
// count again only when 90 s have passed.

#include <gtest/gtest.h>

#include "Tag.h"
#include "config.h"
#include "const.h"
#include "dialog/DialogControlBack.h"
#include "dialog/LayerBackStay.h"
#include "hall/HallFixture.h"
#include "hall/LayerLoginRewards.h"
#include "net/NET_CONFIG.h"
#include "sim/DevServerScripts.h"
#include "utils/Format.h"
#include "utils/WaitTip.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// Low byte first: 0x1234 goes out as 34 12.
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low byte first as well, so room 2 becomes 02 00 00 00.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The prefix counts bytes, not characters, so a Chinese character in UTF-8 counts three. An empty
// text is just two zero bytes, and a text must stay below 65536 bytes for the prefix to hold its
// length.
void putText(Bytes& b, const std::string& text) {
    put16(b, static_cast<std::uint16_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}

class DevServerLobbyTest : public HallFixture {
protected:
    // Clears the player, uid, rooms and scene the base fixture may have set, so that the name and
    // figures checked in the lobby must have come through the login.
    DevServerLobbyTest() {
        game.player = json::object();
        game.uid.reset();
        game.rooms.clear();
        game.roomsIndex.reset();
        game.currentScene.reset();
        switches({"LOGIN_BONUS", "ACTIVITY_FLAG", "NOTICE_FLAG"});
        game.configBase = {{"loginRewards", json::array({500, 1000})}};
    }
    std::size_t onlineRequests() const { return server.count(NET_CONFIG::MSG_REQ_QUERY_ONLINE); }
    // Gives an empty text when the layer, the bar or the label is not there, so a comparison fails
    // with a readable message instead of a crash.
    std::string label(int tag) const {
        auto bar = game.curLayer ? game.curLayer->getChildByTag(TAG::PLAYER_INFO) : nullptr;
        auto text = bar ? std::dynamic_pointer_cast<engine::Label>(bar->getChildByTag(tag)) : nullptr;
        return text ? text->string() : "";
    }

    // Must stay above `scripts`: members are initialised in the order of declaration, and the
    // install below takes this ledger.
    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = 123'456, .diamonds = 4'321});
    ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, json::object());
};

TEST_F(DevServerLobbyTest, LoginAsGuestThenLobbyThenARoomThenBackToTheLobby) {
    display::switchScene(display::kSceneLogin);
    frame();
    auto login = std::dynamic_pointer_cast<LayerLogin>(game.curLayer);
    ASSERT_TRUE(login);
    ASSERT_TRUE(login->loginButtonA()->isVisible());

    testsupport::tap(*login->loginButtonA());
    EXPECT_TRUE(game.tipLayer->getChildByTag(TAG::WAITING)) << "the 13 s overlay";
    // The second argument is the number of such requests seen before the step, so this waits for
    // the first login request.
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_LOGIN, 0));
    // The expected body in wire order: two zero bytes, the platform in one byte, the channel in 16
    // bits, then six texts with their lengths. A field moved or resized in the client shows here
    // as a mismatch.
    Bytes expected{0, 0, static_cast<std::uint8_t>(game.deviceInfo.platform)};
    put16(expected, static_cast<std::uint16_t>(GAME_CHANNEL_ID));
    for (const std::string& text : std::vector<std::string>{VERSION_HOST, game.deviceInfo.imsi, game.deviceInfo.imei, game.deviceInfo.model,
                                    std::to_string(SCRIPT_VERSION_ID), game.deviceInfo.mac})
        putText(expected, text);
    const Bytes body = server.requests().back().body;
    EXPECT_EQ(body, expected);
    auto request = ts::login_script::parseLoginRequest(body);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->account, "");
    EXPECT_EQ(request->password, "");

    ASSERT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    // The start of the 90 s reckoning at the end of the test, taken as the lobby appears.
    const double firstCount = director.scheduler().now();
    // A borrowed pointer, good only while this lobby is the current layer; after the table the
    // layer is looked up again.
    auto* lobby = dynamic_cast<LayerHall*>(game.curLayer.get());
    EXPECT_EQ(label(TAG::PLAYER_NAME), "游客");
    EXPECT_EQ(label(TAG::PLAYER_VM), utils::transNumber(123'456, 2));
    EXPECT_EQ(label(TAG::PLAYER_RM), utils::transNumber(4'321, 2));
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_QUERY_ONLINE, 0));
    ASSERT_TRUE(pumpUntil([&] { return lobby->onlineNumLab->string() == "当前在线人数：1234"; }));
    EXPECT_EQ(lobby->roomButtons.size(), 7u) << "the server allows the slot machine";
    ASSERT_EQ(testsupport::findAll<LayerLoginRewards>(*game.tipLayer).size(), 1u) << "the first visit's sign-in";
    // Closing each popup opens the next of the chain: the promotion, then the notices.
    for (int open = 0; open < 3; ++open) {
        ASSERT_FALSE(game.tipLayer->children().empty()) << open;
        ASSERT_TRUE(hall_test::closeDailyPopup(game.tipLayer->children().back()));
    }
    EXPECT_TRUE(game.tipLayer->children().empty());

    // Counted before the tap, so that the wait below needs one request more than there were.
    const std::size_t entries = server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    testsupport::tap(*lobby->roomButtons[1]);  // room 2
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_ENTER_ROOM, entries));
    // The entry body has 19 bytes: room, session and a zero of four bytes each, one zero byte,
    // then zeros of four and two bytes.
    Bytes entry;
    put32(entry, 2);
    put32(entry, static_cast<std::uint32_t>(game.sessionId));
    put32(entry, 0);
    entry.push_back(0);
    put32(entry, 0);
    put16(entry, 0);
    EXPECT_EQ(server.requests().back().body, entry);
    // The body above was built from the client's own session id; this pins that id to a fixed
    // figure, so an unset session cannot pass unnoticed.
    EXPECT_EQ(game.sessionId, 7001);
    ASSERT_TRUE(pumpUntil([&] { return sceneName() == SceneTable::kName; }));
    ASSERT_TRUE(pumpUntil([] { return game.currentScene == Constants::GAME_STATE::IN_TABLE; }));

    // The back key closes what the table opened on arrival, then asks; its leave button leaves.
    for (int press = 0; press < 3 && !game.tipLayer->getChildByTag(TAG::POP_VIEW); ++press) testsupport::pressBack();
    auto question = game.tipLayer->getChildByTag(TAG::POP_VIEW);
    pumpFor(0.3);  // the question grows in first
    // Either dialog may be the one that asks. Casting an empty pointer gives an empty pointer, so
    // if no question came nothing is tapped and the wait for the lobby fails.
    if (auto plain = std::dynamic_pointer_cast<DialogControlBack>(question)) testsupport::tap(*plain->okButton());
    if (auto stay = std::dynamic_pointer_cast<LayerBackStay>(question)) testsupport::tap(*stay->leaveButton());
    ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    EXPECT_EQ(game.LastScene, Constants::GAME_STATE::IN_TABLE);
    EXPECT_TRUE(game.tipLayer->children().empty()) << "no daily popup the second time";

    const double back = director.scheduler().now();
    // Runs the clock to 89 s after the first lobby appeared, whatever the table took: if the
    // return came at 20 s, this pumps 69 s.
    pumpFor(firstCount + 89 - back);
    EXPECT_EQ(onlineRequests(), 1u) << "none within 90 s";
    // Brings the clock to about 100 s, which leaves room for one whole 10 s tick after the 90 s
    // are over.
    pumpFor(11);
    EXPECT_EQ(onlineRequests(), 2u) << "on the first 10 s tick after";
}

}  // namespace
