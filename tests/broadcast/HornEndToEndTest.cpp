// The horn sent from the dialog against the test game server: the request as it goes out, the
// price charged on the ledger, the notice to the other clients, and what the player sees for an
// accepted, a refused, a muted and a disconnected horn.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "LanguageConfig.h"
#include "WordsFilters.h"
#include "broadcast/ChatSend.h"
#include "broadcast/LayerBroadRecord.h"
#include "hall/HallFixture.h"
#include "net/NET_CONFIG.h"
#include "sim/Ledger.h"
#include "sim/WireFrame.h"
#include "libs/QXByteArray.h"
#include "sim/scripts/ChatScript.h"
#include "sim/scripts/NoticeScript.h"
#include "utils/PaidRequest.h"

namespace {

using namespace hall_test;
using nlohmann::json;
namespace cs = ts::chat_script;

// One accepted horn leaves 100,000 - 1,000 = 99,000, which the tests expect on the ledger and, in
// the first test, in the player's own "vm" too.
constexpr std::uint64_t kPrice = 1000;
constexpr std::uint64_t kGold = 100'000;

// Another player's client: connected to the same server, it only reads what the server sends.
class OtherClient {
public:
    // The server runs in this same thread, so it has to be polled here until it has taken the
    // connection. The loop waits for the count to leave zero, which means this client must be
    // built before the fixture's connect(); with a connection already counted the loop would not
    // poll at all.
    explicit OtherClient(ts::TestGameServer& server) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(server.port()));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        for (int i = 0; i < 1000 && server.connectionsAccepted() == 0; ++i) server.poll();
    }
    ~OtherClient() { ::close(fd_); }
    // The frames that have arrived so far.
    std::vector<ts::wire::Frame> frames() {
        // MSG_DONTWAIT makes recv return -1 once nothing is waiting, and 0 after the server
        // closed; both end the loop. Bytes of a frame cut in two stay in reader_ for the next
        // call, and got_ keeps growing, so a later call returns the earlier frames again.
        std::uint8_t buffer[4096];
        for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            reader_.append(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
        while (auto frame = reader_.next()) got_.push_back(std::move(*frame));
        return got_;
    }

private:
    int fd_ = -1;
    ts::wire::Reader reader_;
    std::vector<ts::wire::Frame> got_;
};

// The request body as the tests expect it on the wire: the bytes of the text and one closing zero.
Bytes cText(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// The horn rules, the send hooks, the paid-request holds and the word filter are all global state.
// The constructor therefore sets them up from a clean start and the destructor undoes them, so
// that no test sees what another left behind.
class HornEndToEndTest : public HallFixture {
protected:
    HornEndToEndTest() {
        utils::resetPaidRequests();
        enterLobby();
        // The hook captures this fixture, so it must be taken out again before the fixture is
        // gone; the destructor does so with resetSendHooks().
        broadcast::sendHooks().postBroadcastLog = [this](const std::string& text, int type) {
            logged.push_back({text, type});
        };
        game.configBase["horngold"] = kPrice;
        game.configBase["broadcast_play_limit"] = 50;
        game.rooms[1]["lowerLimit"] = 2500;
        game.player["vm"] = kGold;
        // 30 won and 20 lost games make 50, exactly the broadcast_play_limit set above, so raising
        // the limit or lowering a count puts the player below it.
        game.player["wonCount"] = 30;
        game.player["lostCount"] = 20;
        game.broadRecord = json::array();
        Net.BlackList.clear();
        WordsFilters::reset();
        WordsFilters::setWords({"坏蛋"});
    }
    ~HornEndToEndTest() override {
        Net.BlackList.clear();
        broadcast::resetSendHooks();
        utils::resetPaidRequests();
        WordsFilters::reset();
    }
    // Does by hand what the game does around a popup: the dialog goes on the tip layer and is
    // noted in game.onPopup. The 0.3 seconds let it finish opening before a test touches it.
    std::shared_ptr<LayerBroadRecord> open() {
        auto dialog = LayerBroadRecord::create(1);
        game.tipLayer->addChild(dialog, 999);
        game.onPopup = dialog;
        pumpFor(0.3);
        return dialog;
    }
    // The text is put straight into the box and the button is tapped, so a press runs the dialog's
    // own send path. Nothing is pumped here, which lets a caller look at the state before any
    // reply can come in.
    void press(LayerBroadRecord& dialog, const std::string& text) {
        dialog.box()->setText(text);
        testsupport::tap(*dialog.sendButton());
    }
    // Looks in the shared record and not in the dialog's rows. A record without a uid yields null,
    // which never equals the player's own uid, so such entries are passed over.
    bool ownHornShown() const {
        for (const auto& r : game.broadRecord)
            if (r.value("uid", json()) == json(kOwnUid)) return true;
        return false;
    }

    // Starts with the same gold as game.player["vm"], so the server's and the client's idea of the
    // balance can be compared after a charge.
    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = kGold});
    std::vector<std::pair<std::string, int>> logged;
};

TEST_F(HornEndToEndTest, AnAcceptedHornIsStarredChargedAnnouncedAndShownOnItsReply) {
    // Connected ahead of the player, because its constructor waits for the server's first
    // connection.
    OtherClient other(server);
    cs::installReplies(server, {.ledger = ledger, .hornCost = kPrice});
    connect();
    auto dialog = open();
    // The two characters of the filtered word become two stars and the rest stays. The masked text
    // is then what must turn up in the request, the log, the record, the dialog and the notice.
    const std::string masked = utils::isShield("你是坏蛋").masked;
    ASSERT_EQ(masked, "你是**");

    press(*dialog, "你是坏蛋");
    EXPECT_FALSE(ownHornShown()) << "nothing is shown before the server accepted the horn";
    ASSERT_TRUE(pumpUntil([&] { return ownHornShown(); }));

    ASSERT_EQ(server.count(NET_CONFIG::MSG_REQ_BROADCAST), 1u);
    for (const auto& r : server.requests())
        if (r.id == NET_CONFIG::MSG_REQ_BROADCAST) { EXPECT_EQ(r.body, cText(masked)); }
    EXPECT_TRUE(server.faults().empty());
    EXPECT_EQ(logged, (std::vector<std::pair<std::string, int>>{{masked, 1}}));
    EXPECT_EQ(game.broadRecord.back(), (json{{"type", 1}, {"nickname", "玩家一"}, {"msg", masked}, {"uid", kOwnUid}}));
    EXPECT_EQ(game.displaytime, broadcast::OWN_HORN_TICKS);
    ASSERT_FALSE(dialog->items().empty());
    EXPECT_EQ(dialog->items().front()["msg"], masked);
    EXPECT_EQ(dialog->box()->text(), "");

    EXPECT_EQ(ledger->get(ts::Ledger::kUnsignedUid).gold, kGold - kPrice);
    EXPECT_EQ(game.player["vm"], kGold - kPrice);

    // The notice may still be on its way when the player's own horn is shown, so the server is
    // pumped further until the other client has read it.
    std::optional<ts::wire::Frame> notice;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& f : other.frames())
            if (f.id == NET_CONFIG::MSG_NOTIFY_BROADCAST) notice = f;
        return notice.has_value();
    }));
    // The fields have to be read in the order they were written, since each read moves the
    // position on. The string between the type and the message is read just to get past it.
    QXByteArray read(notice->body, QXByteArray::ENDIAN_LITTLE);
    EXPECT_EQ(read.readUByte(), 1);
    read.readStringByte();
    EXPECT_EQ(read.readCString(), masked);
    EXPECT_EQ(read.readInt(), kOwnUid);
}

// The cases share one ledger and one server, so gold and request counts are compared with their
// values before the press. The muted horn is the odd one: the player sees it although no request
// leaves the client, and so it costs nothing.
TEST_F(HornEndToEndTest, OnlyAnAcceptedOrMutedHornIsShown) {
    struct Case {
        const char* what;
        std::uint8_t result;
        bool muted, connected;
        bool sent, shown;
        std::string toast;
    } cases[] = {
        {"accepted", 1, false, true, true, true, ""},
        {"refused as a newcomer", 52, false, true, true, false, "新手期暂时不能发送大喇叭！"},
        {"refused without a text of its own", 250, false, true, true, false, "广播失败, 请重试"},
        {"muted", 1, true, true, false, true, ""},
        {"disconnected", 1, false, false, false, false, std::string(Language::get("RECONNECT_SERVER4"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cs::installReplies(server, {.result = c.result, .ledger = ledger, .hornCost = kPrice});
        if (c.connected && !Net.isConnected()) connect();
        // Closing takes effect while pumping, so the case waits until the client really counts as
        // disconnected before it presses.
        if (!c.connected && Net.isConnected()) {
            Net.socketClose();
            ASSERT_TRUE(pumpUntil([] { return !Net.isConnected(); }));
        }
        Net.BlackList.clear();
        if (c.muted) Net.BlackList[kOwnUid] = true;
        game.broadRecord = json::array();
        logged.clear();
        game.toastLayer->removeAllChildren();
        const std::uint64_t goldBefore = ledger->get(ts::Ledger::kUnsignedUid).gold;
        const std::size_t sentBefore = server.count(NET_CONFIG::MSG_REQ_BROADCAST);

        auto dialog = open();
        press(*dialog, "大家好");
        pumpFor(0.5);
        if (c.connected) settle();

        EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_BROADCAST) - sentBefore, c.sent ? 1u : 0u);
        EXPECT_EQ(ownHornShown(), c.shown);
        // Logging does not depend on the outcome: the refused, the muted and the disconnected horn
        // each leave one entry as well.
        ASSERT_EQ(logged.size(), 1u) << "every horn that passed the rules is logged";
        EXPECT_EQ(logged[0].first, "大家好");
        if (!c.toast.empty()) { EXPECT_TRUE(testsupport::showsText(*game.toastLayer, c.toast)) << c.toast; }
        // A result of 1 is not enough, as the muted and the disconnected case carry it too without
        // ever reaching the server. For those the gold stays and the text stays in the box.
        const bool charged = c.sent && c.result == 1;
        EXPECT_EQ(ledger->get(ts::Ledger::kUnsignedUid).gold, charged ? goldBefore - kPrice : goldBefore);
        EXPECT_EQ(dialog->box()->text(), charged ? "" : "大家好") << "the box keeps a horn that did not go out";
        dialog->removeFromParent();
        // open() set this by hand, so it is cleared by hand before the next case opens its own
        // dialog.
        game.onPopup = nullptr;
        pumpFor(2.1);
    }
}

// Guards against paying twice: while the outcome of a horn is unknown, a further press must
// neither send nor log anything.
TEST_F(HornEndToEndTest, AHornWaitingForItsReplyHoldsTheNextPress) {
    cs::installReplies(server, {.ledger = ledger, .hornCost = kPrice});
    auto wealth = test_support::notice_script::installReplies(server, ledger);  // answers the wealth re-read
    connect();
    // Silence begins after connect(), so the connection itself is still answered and just the horn
    // and the re-reads go without a reply.
    server.setSilent(true);
    auto dialog = open();
    press(*dialog, "one");
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_BROADCAST, 0));
    pumpFor(2.5);
    press(*dialog, "two");
    pumpFor(1);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_BROADCAST), 1u);
    EXPECT_EQ(logged.size(), 1u);

    // Without a reply the wealth is asked for again after the time-out, and again until the
    // server answers: only that answer ends the hold, since the horn may have gone out.
    const std::size_t rereads = server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH);
    pumpFor(utils::kPaidRequestTimeout);
    EXPECT_GT(server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH), rereads);
    EXPECT_FALSE(ownHornShown());
    server.setSilent(false);
    // The server answers again, but no re-read has been answered yet, so the hold still stands and
    // the count stays at 1.
    press(*dialog, "three");
    pumpFor(0.5);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_BROADCAST), 1u);
    pumpFor(utils::kPaidRequestTimeout);  // the next re-read is answered
    ASSERT_FALSE(utils::paidRequestHeld(NET_CONFIG::MSG_RESP_BROADCAST))
        << server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH) << " re-reads";
    // The same text as the press that was held, now sent and shown, which proves that the hold was
    // what stopped it.
    press(*dialog, "three");
    ASSERT_TRUE(pumpUntil([&] { return ownHornShown(); }));
    EXPECT_EQ(game.broadRecord.back()["msg"], "three");
}

}  // namespace
