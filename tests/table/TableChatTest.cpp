// Table chat: the picker's pages, its box and its send button, and the table's sending rules,
// end to end against the game server and the log endpoint.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <engine/EditBox.h>
#include <engine/TextInput.h>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "WordsFilters.h"
#include "net/NET_CONFIG.h"
#include "sim/TestHttpServer.h"
#include "support/SceneQuery.h"
#include "table/LayerChat.h"
#include "table/TableChat.h"
#include "table/TableFixture.h"
#include "tq_framework/net/HTTP.h"

namespace {

using nlohmann::json;
using namespace table_test;
using testsupport::findByName;
using testsupport::tap;
namespace CT = Constants::CHAT_TYPE;

// Builds the bytes a chat request must carry: the text and one closing zero byte, so "2&7*"
// becomes five bytes. Whole bodies are compared, so a lost or doubled terminator fails as well.
Bytes chatBody(const std::string& text) {
    Bytes body(text.begin(), text.end());
    body.push_back(0);
    return body;
}

// Finds the picker by its type among the direct children of tipLayer, and gives null when there is
// none. The tests use it both to fetch an open picker and to prove that one has closed.
std::shared_ptr<LayerChat> openPicker() {
    for (const auto& child : game.tipLayer->children())
        if (auto p = std::dynamic_pointer_cast<LayerChat>(child)) return p;
    return nullptr;
}

// Drives the picker with real taps and watches three ends at once: the requests that reached the
// game server, the log requests that reached `http`, and the messages the table displayed, kept in
// `shown`. Call sitAndRecord() before open(), which looks for its button in the table.
class TableChatTest : public TableWireFixture {
protected:
    // The log address must lead to the local server before a message is typed. The HTTP client and
    // the address table are shared by the whole process, so they are set up here and put back in
    // the destructor.
    TableChatTest() {
        tq::HTTP::reset();
        http.route("POST", "/broadcast-log", {200, {}, "text/plain", "ok"});
        HTTP_URL_CONFIG["BROADCAST_LOG"] = http.url("/broadcast-log");
    }
    // The client is reset here while `http` is still alive, since members are destroyed after the
    // destructor's body. The address table and the word list are restored so that later tests do
    // not inherit them.
    ~TableChatTest() override {
        tq::HTTP::reset();
        resetHttpUrls();
        WordsFilters::reset();
    }
    void sitAndRecord() {
        sitAt(room::BotTable{.ownVm = 200000});
        Net.chatHooks.onSendChat = [this](MainLayer&, const json& chat) { shown.push_back(chat); };
    }
    // Uses EXPECT because a fatal assertion cannot leave a function that returns a value. A
    // missing button or picker therefore records a failure and yields null.
    std::shared_ptr<LayerChat> open() {
        auto button = findByName(table(), TableChat::kButtonName);
        EXPECT_TRUE(button);
        if (!button) return nullptr;
        tap(*button);
        frame();
        auto picker = openPicker();
        EXPECT_TRUE(picker);
        if (picker) {
            EXPECT_EQ(picker->localZOrder(), TableChat::kPickerDepth);
            EXPECT_EQ(table().chatPicker, picker);
        }
        return picker;
    }
    // The tap gives the box the keyboard before the text goes in. The edit stays open afterwards,
    // until another tap or a blur() ends it.
    void type(LayerChat& picker, const std::string& text) {
        tap(*picker.box());
        frame();
        picker.box()->insertText(text);
        frame();
    }
    // A fatal failure here leaves this helper but not the test that called it; the name in the
    // message tells which node was missing.
    void press(LayerChat& picker, const std::string& name) {
        auto node = findByName(picker, name);
        ASSERT_TRUE(node) << name;
        tap(*node);
        frame();
    }
    // Floors the scheduler's clock, so 12.9 reads as 12. The sending limit is checked against
    // tableQuickTime in these whole seconds.
    static std::int64_t wholeSeconds() {
        return static_cast<std::int64_t>(std::floor(engine::Director::instance().scheduler().now()));
    }
    // Walks backwards to the newest chat request. With none it returns an empty body, which cannot
    // equal a chatBody() result, as that holds at least the zero byte.
    Bytes lastChat() {
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
            if (it->id == NET_CONFIG::MSG_REQ_CHAT) return it->body;
        return {};
    }
    // The value of the first form field is itself a JSON text and is parsed here. The index must
    // be below http.requestCount(), so callers wait for the request first.
    json logParams(std::size_t index) {
        const auto fields = http.requests()[index].formFields();
        return fields.empty() ? json() : json::parse(fields[0].second);
    }

    test_support::TestHttpServer http;
    std::vector<json> shown;
};

TEST_F(TableChatTest, FacesAndTypedTextGoOutAtMostOnceInThreeSeconds) {
    sitAndRecord();
    auto picker = open();
    ASSERT_TRUE(picker);
    const std::size_t before = server.count(NET_CONFIG::MSG_REQ_CHAT);

    press(*picker, "face7");
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_CHAT, before));
    // The body is the chat type, "&", the index, "*" and then the typed text, which stays empty
    // for a face or a phrase.
    EXPECT_EQ(lastChat(), chatBody("2&7*"));
    EXPECT_FALSE(openPicker()) << "a pick closes the picker";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["type"], CT::EMOJI);
    EXPECT_EQ(shown[0]["index"], 7);
    EXPECT_EQ(shown[0]["isMeShow"], true);
    EXPECT_EQ(shown[0]["pos"], *table().selfPos);

    // Within three whole seconds the next message is refused, and shown nowhere.
    ASSERT_TRUE(table().tableQuickTime);
    const std::int64_t first = *table().tableQuickTime;
    // With the first message at second 10, a try at 12 is refused and one at 13 passes, so this
    // wait and the later one stand on both sides of the limit.
    ASSERT_TRUE(pumpUntil([&] { return wholeSeconds() == first + 2; }));
    picker = open();
    type(*picker, " a b ");
    EXPECT_EQ(picker->box()->text(), "a b") << "the box trims the ends as it changes";
    press(*picker, "chatSend");
    pumpFor(0.3);
    EXPECT_TRUE(shows(TableChat::kTooFastText));
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_CHAT), before + 1);
    EXPECT_EQ(shown.size(), 1u);
    // Covers both messages so far: neither the face that was sent nor the refused text produced a
    // log request.
    EXPECT_EQ(http.requestCount(), 0u);

    ASSERT_TRUE(pumpUntil([&] { return wholeSeconds() == first + 3; }));
    picker = open();
    // The refused text was remembered too, and with its inner space, because the box trims the
    // ends alone.
    EXPECT_EQ(picker->box()->text(), "a b") << "the last typed text fills the box";
    press(*picker, "chatSend");
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_CHAT, before + 1));
    // Sending takes out the inner space as well: "a b" goes out, is displayed and is logged as
    // "ab".
    EXPECT_EQ(lastChat(), chatBody("0&0*ab"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]["type"], CT::INPUT);
    EXPECT_EQ(shown[1]["content"], "ab");
    // Waits for the request to arrive and for the client to finish with the answer, so nothing is
    // in flight when the log is read.
    ASSERT_TRUE(waitOverHttp([&] { return http.requestCount() == 1 && tq::HTTP::client().activeCount() == 0; }));
    const json params = logParams(0);
    EXPECT_EQ(params["type"], 3);
    EXPECT_EQ(params["err"], "1:" + std::to_string(game.tableId) + ":ab");
}

TEST_F(TableChatTest, AMutedPlayerSeesTheOwnMessageAndSendsNothingButTheLog) {
    sitAndRecord();
    Net.BlackList[kOwnUid] = true;
    auto picker = open();
    const std::size_t before = server.count(NET_CONFIG::MSG_REQ_CHAT);
    type(*picker, "hello");
    press(*picker, "chatSend");
    ASSERT_TRUE(waitOverHttp([&] { return http.requestCount() == 1 && tq::HTTP::client().activeCount() == 0; }));
    EXPECT_EQ(logParams(0)["err"], "1:" + std::to_string(game.tableId) + ":hello");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["content"], "hello");

    // Waits out the sending limit, so the phrase below is not turned away for coming too soon.
    pumpFor(3.0);
    picker = open();
    press(*picker, "chatTab1");
    EXPECT_EQ(picker->pages()->currentPageIndex(), 1u) << "a tab turns to its page at once";
    press(*picker, "phrase3");
    settle();
    EXPECT_EQ(shown.size(), 2u);
    // Compared once at the end, this covers the typed text and the phrase: both were displayed,
    // and the chat request count did not move.
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_CHAT), before);
}

TEST_F(TableChatTest, ABlankBoxKeepsThePickerAndABannedWordIsMaskedAndRemembered) {
    sitAndRecord();
    WordsFilters::setWords({"坏蛋"});
    auto picker = open();
    press(*picker, "chatSend");
    pumpFor(0.3);
    // The picker answers a blank box with its own text; TableChat::sendChat uses
    // INPUT_CANT_NOT_EMPTY for the same case.
    EXPECT_TRUE(shows(std::string(Language::get("HAD_BLOCK_INPUT"))));
    EXPECT_EQ(openPicker(), picker) << "the picker stays open";

    type(*picker, "你坏蛋");
    press(*picker, "chatSend");
    // The message goes out without a wait, so the blank press before it cannot have started the
    // three seconds.
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_CHAT, 0));
    // The mask has one asterisk for each character of the word, two here, not one for each of its
    // six UTF-8 bytes.
    EXPECT_EQ(lastChat(), chatBody("0&0*你**"));
    EXPECT_EQ(game.lastInputChatText, "你**");
    picker = open();
    EXPECT_EQ(picker->box()->text(), "你**");
}

// The remembered text stands in grey, which reads on the box's dark face only, until the first
// edit ends; then it is black on the white face.
TEST_F(TableChatTest, TheRememberedTextIsGreyOnTheDarkFaceUntilTheFirstEditEnds) {
    constexpr engine::Color3B kGrey{150, 150, 150}, kBlack{0, 0, 0};
    // Must be set before open(), because the picker fills its box from this text when it is built.
    game.lastInputChatText = "你好";
    sitAndRecord();
    auto picker = open();
    ASSERT_TRUE(picker);
    auto box = picker->box();
    ASSERT_TRUE(box->hintBackground());
    // Checks the text colour together with both faces, since exactly one of the two may be visible
    // at a time.
    auto look = [&](engine::Color3B text, bool darkFace) {
        EXPECT_EQ(box->textLabel()->color(), text);
        EXPECT_EQ(box->hintBackground()->isVisible(), darkFace);
        EXPECT_EQ(box->background()->isVisible(), !darkFace);
    };
    look(kGrey, true);
    type(*picker, "啊");
    look(kGrey, true);
    // Ends the edit without a tap, so no other node of the picker reacts.
    engine::TextInput::instance().blur();
    frame();
    look(kBlack, false);
}

TEST_F(TableChatTest, TapsWhileTheKeyboardIsUpPickNothing) {
    sitAndRecord();
    auto picker = open();
    tap(*picker->box());
    frame();
    ASSERT_TRUE(picker->keyboardUp());
    // Turns the page by a direct call, because a tap on the tab would itself end the edit before
    // the phrase is touched.
    picker->showPage(LayerChat::PhrasesPage);
    frame();
    // The tap on the phrase ends the edit; the note outlasts it by 0.1 s.
    press(*picker, "phrase2");
    pumpFor(0.3);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(openPicker(), picker);
    EXPECT_FALSE(picker->keyboardUp());
    // The same phrase now goes through, which shows that the open keyboard was what held back the
    // first tap.
    press(*picker, "phrase2");
    settle();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["type"], CT::WORDS);
    EXPECT_EQ(lastChat(), chatBody("1&2*"));
}

TEST_F(TableChatTest, ATouchOutsideThePanelClosesIt) {
    sitAndRecord();
    auto picker = open();
    tap(engine::Vec2{600, 300});
    frame();
    EXPECT_FALSE(openPicker());
    EXPECT_TRUE(shown.empty());
}

// Calls TableChat::sendChat directly or builds a picker by hand, and judges the rules by the
// displayed messages, the toasts and the record lists in `game`.
class TableChatRulesTest : public TableBuildFixture {
protected:
    // Copies the settings of room 1 to the wanted level, so a table can be built there, with the
    // own player alone at seat 0.
    LayerTable& at(int level) {
        game.rooms[level] = game.rooms[1];
        LayerTable& t = sit(json::array({user(kOwnUid, 0)}), 0, level);
        Net.chatHooks.onSendChat = [this](MainLayer&, const json& chat) { shown.push_back(chat); };
        return t;
    }
    std::vector<json> shown;
};

TEST_F(TableChatRulesTest, BadTypedTextIsRefusedOrCleanedBeforeItIsShown) {
    struct Case {
        const char* name;
        std::string typed;
        std::string shownText;  // empty: refused
        // A language key, null for accepted text; it is read on the refused branch alone.
        const char* toast;
    };
    // The split literal keeps the "b" out of the hex escape before it, and the explicit length 3
    // carries the NUL into the string, where a plain literal would end after "x".
    const Case cases[] = {
        {"only spaces", "   ", "", "INPUT_CANT_NOT_EMPTY"},
        {"tabs and line breaks", "\t\r\n", "", "INPUT_CANT_NOT_EMPTY"},
        {"empty", "", "", "INPUT_CANT_NOT_EMPTY"},
        {"control characters are dropped", "a\x01\x1b" "b\x7f", "ab", nullptr},
        {"only control characters", "\x01\x02", "", "INPUT_CANT_NOT_EMPTY"},
        {"a NUL cannot cut the line", std::string("x\0y", 3), "xy", nullptr},
    };
    LayerTable& t = at(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        // Without this reset, a case that follows an accepted text would be refused for speed
        // instead of for its content.
        t.tableQuickTime.reset();
        TableChat::sendChat(t, CT::INPUT, 0, c.typed);
        frame();
        if (c.shownText.empty()) {
            EXPECT_TRUE(shown.empty());
            EXPECT_FALSE(t.tableQuickTime) << "a refused text does not start the 3 s";
            EXPECT_TRUE(testsupport::showsText(*testsupport::runningScene(), std::string(Language::get(c.toast))));
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0]["content"], c.shownText);
        }
    }
}

TEST_F(TableChatRulesTest, TheBoxTakesTwentyCharactersAtMost) {
    at(1);
    auto picker = LayerChat::create(nullptr);
    game.tipLayer->addChild(picker);
    tap(*picker->box());
    frame();
    // Twenty-one characters go in and the last one is dropped. The limit counts characters, not
    // bytes: the twenty kept take sixty.
    picker->box()->insertText("一二三四五六七八九十一二三四五六七八九十多");
    EXPECT_EQ(picker->box()->length(), 20u);
}

TEST_F(TableChatRulesTest, APrivateTableRecordsOwnPhrasesAndTextInItsPlayRecord) {
    LayerTable& t = at(Constants::ROOMID::PRIVATE);
    game.privateRecordList = json::array();
    // The second slot numbers the entries 0 to 299, so a first entry numbered 1 proves that the
    // front one was dropped when the new line came in.
    for (int i = 0; i < 300; ++i) game.privateRecordList.push_back(json::array({1, i, "old", "x"}));
    // The call passes the phrase's index and no text; the record line still holds the full
    // sentence, looked up from the index.
    TableChat::sendChat(t, CT::WORDS, 3, "");
    ASSERT_EQ(game.privateRecordList.size(), 300u) << "the oldest entry goes";
    EXPECT_EQ(game.privateRecordList[0][1], 1);
    const json last = game.privateRecordList.back();
    EXPECT_EQ(last[0], CT::WORDS);
    EXPECT_EQ(last[2], "player");
    EXPECT_EQ(last[3], "不下30轮非好汉。");
    EXPECT_GT(last[1].get<std::int64_t>(), 1600000000) << "the time of day of the message";

    // A face is no record line.
    clock.advance(3.0);
    // The limit has passed by now, so the unchanged record is due to the message being a face and
    // not to a refusal.
    TableChat::sendChat(t, CT::EMOJI, 1, "");
    EXPECT_EQ(game.privateRecordList.back(), last);
}

TEST_F(TableChatRulesTest, TheRecordPageListsTheNewestLineFirst) {
    at(1);
    // New lines stand at the end of the array, so the page reads it backwards. The plain string
    // has none of the fields and is skipped, leaving two lines from three entries.
    game.chatRecord = json::array({{{"index", 0}, {"content", "first"}, {"player", {{"nickname", "甲"}, {"uid", 5}}}},
                                   {{"index", 3}, {"content", "second"}, {"player", {{"nickname", "乙"}, {"uid", 6}}}},
                                   "not a record"});
    auto picker = LayerChat::create(nullptr);
    EXPECT_EQ(picker->recordLines(), (std::vector<std::string>{"乙：second", "甲：first"}));
}

}  // namespace
