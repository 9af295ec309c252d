#pragma once
// The operator's ticket-mall records on the content server's "/index.php":
//
//   JIANGQUAN_HISTORY  (GET m=Show&a=jiangquan_record&user_id=UID)  the uid's exchanges as a
//                      JSON list of {addtime, meno}, or "-1" when there are none
//   JIANGQUAN_DUIHUAN_URL  (POST m=Duihuan&a=dh)  takes the goods' "nums" tickets from the
//                      ledger and records the exchange: {status 1, desc, gold_after, ticket_after};
//                      too few tickets or an unknown goods {status -1, desc}. Signature not checked.
//   SVIP_DUIHUAN_URL   (POST m=Duihuan&a=svip)  sells a VIP card of sellCards() for its "nums"
//                      diamonds: adds the card's "gold" VIP points (x 100, in fen) to the paid
//                      total, raises the level by the VIP table's pay counts, answers {status 1,
//                      desc, diamond_after, vip (as text), vippoint} and queues the VIP notice
//                      615 the game server sends after a card (card type, count 1, points 0);
//                      too few diamonds or an unknown card {status -1, desc}
//
//   auto mall = mall_script::install(*site, content, ticketGoods);
//   mall->addRecord(uid, "2026-12-01 10:00", "话费10元");
//   mall->sellCards(config["svip"], config["vip"]);
//   ... loop: server.poll(); mall->deliver(server);

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libs/Bytes.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"

namespace test_support {
class TestGameServer;
}

namespace test_support::mall_script {

class State {
public:
    State(std::shared_ptr<Ledger> ledger, nlohmann::json goods) : ledger(std::move(ledger)), goods_(std::move(goods)) {}

    void addRecord(std::int32_t uid, const std::string& addtime, const std::string& meno);
    // Replies that take the place of the next computed ones (after the request is recorded).
    void scriptRecordReply(TestHttpReply reply);
    std::vector<RecordedRequest> recordRequests() const;

    void scriptExchangeReply(TestHttpReply reply);
    std::vector<RecordedRequest> exchangeRequests() const;

    // The VIP cards on sale and the VIP table (rows of "v" level and "p" pay count) that the
    // paid total is levelled by, both as the configuration publishes them.
    void sellCards(nlohmann::json cards, nlohmann::json vipRows);
    void scriptCardReply(TestHttpReply reply);
    std::vector<RecordedRequest> cardRequests() const;
    // Sends the queued VIP notices to the server's current client.
    void deliver(TestGameServer& server);
    std::size_t pendingNotices() const;
    // Forgets the queued VIP notices, as a game server that restarted before sending them.
    void dropNotices();

    TestHttpReply onRecords(const RecordedRequest& r);
    TestHttpReply onExchange(const RecordedRequest& r);
    TestHttpReply onCardPurchase(const RecordedRequest& r);

    const std::shared_ptr<Ledger> ledger;

private:
    mutable std::mutex mutex_;
    std::map<std::int32_t, nlohmann::json> records_;
    std::deque<TestHttpReply> recordReplies_;
    std::vector<RecordedRequest> seen_;
    nlohmann::json goods_;
    std::deque<TestHttpReply> exchangeReplies_;
    std::vector<RecordedRequest> exchanges_;
    nlohmann::json cards_ = nlohmann::json::array(), vipRows_ = nlohmann::json::array();
    std::deque<TestHttpReply> cardReplies_;
    std::vector<RecordedRequest> cardPurchases_;
    std::deque<Bytes> notices_;
};

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& content,
                               nlohmann::json ticketGoods = nlohmann::json::array());

}  // namespace test_support::mall_script
