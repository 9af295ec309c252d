/*
 * Checks a socket that exchanges JSON lists with a server, each behind a two-byte length, and
 * turns incoming lists into named events. Tests with a connection use a real local peer, pumping a
 * fake clock until the expected events are heard. Others hand bytes straight to onData() or call
 * encodeMessage(), so they need no connection. Received events gather in one list in order of
 * arrival. The queue that holds waiting messages and the log written at a debug level are tested
 * too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/FileUtils.h"
#include "engine/Scheduler.h"
#include "net/SocketTCP.h"
#include "support/NetPump.h"
#include "support/TcpPeer.h"
#include "tq_framework/TQQueue.h"
#include "tq_framework/TQSocket.h"
#include "tq_framework/tq.h"

using nlohmann::json;
using test_support::TcpPeer;
using tq::TQSocket;

namespace {

// Builds the expected bytes independently of the socket's own encoder. A body of 300 bytes is
// 0x012C, so it starts with 01 2C in big-endian order and 2C 01 in little-endian order. Two bytes
// hold lengths up to 65535, so longer bodies must not be passed.
std::string frame(const std::string& body, bool bigEndian = true) {
    const auto n = static_cast<unsigned>(body.size());
    std::string out;
    if (bigEndian) {
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
    } else {
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
    }
    return out + body;
}

class TQSocketTest : public ::testing::Test {
protected:
    // Ties the scheduler to the fake clock, so that advancing the time while pumping also runs the
    // scheduled work.
    TQSocketTest() { stepper_ = clock.attach([this] { scheduler.advanceTo(clock.now()); }); }
    // The stepper captures this fixture and must be detached before the members go. The debug
    // level is static, so it is put back for the next test.
    ~TQSocketTest() override {
        clock.detach(stepper_);
        TQSocket::setDebugLevel(0);
    }

    // Events of all the listened names go to the same list, so a test must listen to a name before
    // it can count its events.
    void listen(const std::string& name) {
        socket.addEventListener(name, [this](const json& e) { heard.push_back(e); });
    }
    void connect() {
        socket.connect("127.0.0.1", peer.port());
        // Both sides have to be ready: the socket reports itself connected and the peer has
        // accepted. A failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return socket.getNetState() == true && peer.accept(); },
                                            [&] { peer.accept(); }));
    }
    // Sends bytes from the peer and waits until `count` events were heard.
    bool deliver(const std::string& bytes, std::size_t count) {
        peer.write(bytes);
        // The count is the total heard so far, not the number of new events. A test that already
        // has two and awaits one more passes 3.
        return test_support::pumpUntil(clock, [&] { return heard.size() >= count; }, [&] { peer.flush(); });
    }

    engine::FakeClock clock;
    engine::Scheduler scheduler;
    TcpPeer peer;
    // Declared after the scheduler because it is constructed with it, and so it is also destroyed
    // first.
    TQSocket socket{scheduler};
    std::vector<json> heard;

private:
    int stepper_ = 0;
};

TEST_F(TQSocketTest, MessagesBothWaysWithSplitAndMergedReads) {
    listen("LOGIN");
    listen("CHAT");
    listen(std::string(SocketTCP::EVENT_CONNECTED));
    EXPECT_FALSE(socket.send(json::array({"login", {{"uid", 1}}})));  // before the connected event
    connect();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].is_null());  // the status event without data
    heard.clear();

    ASSERT_TRUE(socket.send(json::array({"login", {{"uid", 7}}})));
    std::string got;
    const std::string expected = frame(R"(["login",{"uid":7}])");
    // TCP keeps no message borders, so the bytes are gathered until the whole frame has come.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] {
        got += peer.read();
        return got.size() >= expected.size();
    }));
    EXPECT_EQ(got, expected);

    // Two frames in one read, then one frame split over two reads.
    ASSERT_TRUE(deliver(frame(R"(["login",{"ok":1}])") + frame(R"(["chat"])"), 2));
    // Command names are put in capitals for the event, and a list without a second entry gives an
    // empty object as its data.
    EXPECT_EQ(heard[0], (json{{"name", "LOGIN"}, {"data", {{"ok", 1}}}}));
    EXPECT_EQ(heard[1], (json{{"name", "CHAT"}, {"data", json::object()}}));

    const std::string split = frame(R"(["chat",{"text":"你好"}])");
    // The first five bytes are the two of the length and three of the 26 in the body, so the
    // socket knows how much is due but cannot dispatch yet.
    peer.write(split.substr(0, 5));
    // Time must pass here so that the first part is read on its own. Otherwise both parts could
    // arrive in one read and the split would not be tested.
    test_support::pumpFor(clock, 0.3, [&] { peer.flush(); });
    EXPECT_EQ(heard.size(), 2u);
    ASSERT_TRUE(deliver(split.substr(5), 3));
    EXPECT_EQ(heard[2]["data"]["text"], "你好");
}

TEST_F(TQSocketTest, AFrameLeftUnfinishedByAClosedConnectionDoesNotSpoilTheNextOne) {
    listen("CHAT");
    connect();
    // The body has 16 bytes, of which three are sent. If the rest were still awaited after the
    // reconnect, the first 13 bytes of the next frame would be taken as its end.
    const std::string cut = frame(R"(["chat",{"n":1}])");
    peer.write(cut.substr(0, 5));
    test_support::pumpFor(clock, 0.3, [&] { peer.flush(); });
    // Both ends are closed so that connect() below starts from a new connection.
    socket.close();
    peer.closeClient();

    connect();
    ASSERT_TRUE(deliver(frame(R"(["chat",{"n":2}])"), 1));
    EXPECT_EQ(heard[0], (json{{"name", "CHAT"}, {"data", {{"n", 2}}}}));
}

TEST_F(TQSocketTest, CommandNumbersAreNamedFromTheTable) {
    // Only number 1 is in the table. Number 2 is heard under its own digits, while
    // getCommandName() answers that it has no name for it.
    socket.setCommands({{1, "login"}});
    listen("LOGIN");
    listen("2");
    connect();
    ASSERT_TRUE(deliver(frame(R"([1,{"a":1}])") + frame(R"([2,{"b":2}])"), 2));
    EXPECT_EQ(heard[0], (json{{"name", "LOGIN"}, {"data", {{"a", 1}}}}));
    EXPECT_EQ(heard[1], (json{{"name", "2"}, {"data", {{"b", 2}}}}));
    EXPECT_EQ(socket.getCommandName(1), "LOGIN");
    EXPECT_EQ(socket.getCommandName(2), std::nullopt);
}

TEST_F(TQSocketTest, BodiesThatAreNotListsAreDropped) {
    listen("OK");
    connect();
    // The good frame comes last as a marker: once it is heard, the three bad ones before it have
    // been handled.
    ASSERT_TRUE(deliver(frame("not json") + frame(R"({"a":1})") + frame("[]") + frame(R"(["ok"])"), 1));
    // Gives a wrongly accepted body time to show up before the events are counted.
    test_support::pumpFor(clock, 0.2);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]["name"], "OK");
}

TEST_F(TQSocketTest, AtMostAThousandFramesPerReadTheRestWithTheNext) {
    listen("N");
    std::string many;
    for (int i = 0; i < 1001; ++i) many += frame("[\"n\"," + std::to_string(i) + "]");
    // The 1001 frames go in as one read. The first 1000, numbered 0 to 999, are dispatched, and
    // the last stays in the buffer until the next call, even though that call brings no bytes.
    socket.onData({reinterpret_cast<const std::uint8_t*>(many.data()), many.size()});
    ASSERT_EQ(heard.size(), 1000u);
    EXPECT_EQ(heard.back()["data"], 999);
    socket.onData({});
    ASSERT_EQ(heard.size(), 1001u);
    EXPECT_EQ(heard.back()["data"], 1000);
}

TEST_F(TQSocketTest, PausedMessagesWaitAndComeOutInOrder) {
    listen("N");
    socket.pauseRead();
    std::string three;
    for (int i = 0; i < 3; ++i) three += frame("[\"n\"," + std::to_string(i) + "]");
    socket.onData({reinterpret_cast<const std::uint8_t*>(three.data()), three.size()});
    EXPECT_TRUE(heard.empty());
    // Paused frames are already decoded and counted as messages, only not dispatched.
    EXPECT_EQ(socket.waitingMessages(), 3u);
    // Resuming dispatches within the call, so nothing has to be pumped before the check.
    socket.resumeRead();
    ASSERT_EQ(heard.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(heard[i]["data"], i);
}

TEST_F(TQSocketTest, LengthFieldByteOrderAndOversizedBodies) {
    // The two brackets and two quotes add 4 bytes to the 296 letters. The length 300 needs both
    // bytes of the field, which makes the byte order visible.
    const std::string body300 = "[\"" + std::string(296, 'x') + "\"]";
    ASSERT_EQ(body300.size(), 300u);
    auto big = socket.encodeMessage(json::array({std::string(296, 'x')}));
    ASSERT_TRUE(big);
    EXPECT_EQ((*big)[0], 0x01);
    EXPECT_EQ((*big)[1], 0x2C);
    socket.setEndian(TQSocket::Endian::Little);
    auto little = socket.encodeMessage(json::array({std::string(296, 'x')}));
    ASSERT_TRUE(little);
    EXPECT_EQ((*little)[0], 0x2C);
    EXPECT_EQ((*little)[1], 0x01);
    // The 300 bytes of the body plus the two of the length.
    EXPECT_EQ(little->size(), 302u);

    EXPECT_FALSE(socket.encodeMessage(json{{"not", "a list"}}));
    // The text alone exceeds 65535, the largest length that two bytes can hold.
    EXPECT_FALSE(socket.encodeMessage(json::array({std::string(70000, 'y')})));  // cannot be framed

    // The receive side reads the same order.
    listen("X");
    const std::string bytes = frame(R"(["x",5])", false);
    socket.onData({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]["data"], 5);
}

TEST_F(TQSocketTest, ATextThatIsNotUtf8IsFramedWithReplacementCharacters) {
    std::optional<Bytes> encoded;
    // The two bytes after the a are not valid UTF-8. The JSON library throws on such text by
    // default when writing it out, so the encoder has to ask for replacement.
    ASSERT_NO_THROW(encoded = socket.encodeMessage(json::array({"chat", {{"text", "a\xB0\xA1"}}})));
    ASSERT_TRUE(encoded);
    // The length field is skipped, because only what follows it is JSON.
    const std::string body(encoded->begin() + TQSocket::HEAD_SIZE, encoded->end());
    const json sent = json::parse(body);
    EXPECT_EQ(sent[1]["text"].get<std::string>().substr(0, 4), "a\xEF\xBF\xBD");  // U+FFFD follows the a
}

TEST_F(TQSocketTest, OwnPollPeriodLeavesTheSharedTickTimeAlone) {
    // Read before the socket gets its own period, so that a change to the shared value would be
    // noticed.
    const double shared = SocketTCP::tickTime();
    socket.setTickTime(0.02);
    connect();
    EXPECT_EQ(SocketTCP::tickTime(), shared);
    EXPECT_EQ(socket.getHost(), "127.0.0.1");
    EXPECT_EQ(socket.getPort(), peer.port());

    listen(std::string(SocketTCP::EVENT_CLOSE));
    socket.close();
    // The close event is sent within close(), without any pumping.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(socket.getNetState(), false);
    EXPECT_FALSE(socket.send(json::array({"late"})));
}

TEST_F(TQSocketTest, DebugLevelLogsTheTextsSent) {
    TQSocket::resetLog();
    const std::string file = engine::FileUtils::shared().writablePath() + TQSocket::kLogFile;
    // Encoding alone writes the log, so no connection is needed. This text is encoded at level 0
    // and must leave no trace.
    socket.encodeMessage(json::array({"quiet"}));
    TQSocket::setDebugLevel(1);
    socket.encodeMessage(json::array({"loud"}));
    std::stringstream content;
    content << std::ifstream(file).rdbuf();
    EXPECT_EQ(content.str().find("quiet"), std::string::npos);
    EXPECT_NE(content.str().find("loud"), std::string::npos);
    TQSocket::resetLog();
    std::stringstream emptied;
    // Streaming an empty file adds nothing and sets the stream's fail bit, which leaves the text
    // empty as the check expects.
    emptied << std::ifstream(file).rdbuf();
    EXPECT_TRUE(emptied.str().empty());
}

TEST(TQQueue, FirstInFirstOut) {
    tq::TQQueue queue;
    // An empty queue gives a false result instead of a value. Each push is kept as one list of its
    // arguments, so push(2) comes back as a list with one entry.
    EXPECT_FALSE(queue.pop());
    queue.push(1, "a").push(2);
    EXPECT_EQ(queue.pop(), (json::array({1, "a"})));
    EXPECT_EQ(queue.pop(), (json::array({2})));
    EXPECT_FALSE(queue.pop());
    queue.push(3).clear();
    EXPECT_TRUE(queue.empty());
}

}  // namespace

namespace {

TEST(TQSocketModule, TheFrameworkLoadEmptiesTheSocketLog) {
    const std::string file = engine::FileUtils::shared().writablePath() + TQSocket::kLogFile;
    // The file gets content first, so that finding it empty proves the load cleared it. The
    // temporary stream closes at the end of the statement, before the load runs.
    std::ofstream(file) << "old lines\n";
    tq::reset();
    tq::load();
    std::stringstream content;
    content << std::ifstream(file).rdbuf();
    EXPECT_TRUE(content.str().empty());
    tq::reset();
}

}  // namespace
