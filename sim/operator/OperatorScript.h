#pragma once
// The operator's payment endpoints, over the account ledger, on the "/index.php" of the
// operator's servers (sim/operator/OperatorHttp):
//
//   PAYMENT_URL      (services, m=Pay&a=payment_api)  checks "sign" (PAY_SIGN_KEY, URL-encoded
//                    form); answers {status 1, data {orderId, goodsId, price}}, a bad sign -2;
//                    completeOrder() is the channel telling the operator the order was paid
//   IOS_PAYMENT_URL  (services, m=Ios&a=pay)  checks the sign, decodes the ticket and credits
//                    each purchased transactionIdentifier once ({status 0}); a transaction seen
//                    before, or not purchased, answers 7; an unknown product 3; a bad sign -1
//   DIAMONDBUY_URL   (content, m=Diamondbuy&a=buy)  checks "sign" (SIGN_KEY, raw form); moves
//                    diamonds to gold, or {status -1, desc} when the diamonds are short
//
// A credit adds the goods to the ledger and queues the payment result (24721), a pay mail
// (818) and the VIP notice of the paid points (615) for the game server; deliver() sends what is queued and is called where the game
// server is polled (the HTTP handlers run on threads of their own).
//
//   auto op = operator_http::install({pictures, services, content}, ledger);
//   auto pay = operator_script::install(*op, {pictures, services, content}, config);
//   ... loop: server.poll(); pay->deliver(server);

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libs/Bytes.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"

namespace test_support {

class TestGameServer;

namespace operator_script {

struct Push {
    std::uint16_t id = 0;
    Bytes body;
};

class State {
public:
    State(std::shared_ptr<Ledger> ledger, nlohmann::json config);

    // Credits the goods (by id, from any goods list of the configuration) to the uid: what
    // the operator does once a payment has gone through. False for an unknown goods.
    bool credit(std::int32_t uid, const std::string& goodsId);
    // The channel reports the order as paid; false for an unknown or already paid order.
    bool completeOrder(const std::string& orderId);
    // Sends the queued pushes to the server's current client.
    void deliver(TestGameServer& server);

    // Replies that take the place of the next computed ones (after the request is recorded).
    void scriptPaymentReply(TestHttpReply reply);
    void scriptReceiptReply(TestHttpReply reply);
    void scriptExchangeReply(TestHttpReply reply);
    // Receipt statuses go out as their digits ("0") rather than as numbers, as some receipt
    // servers write them.
    void answerReceiptStatusAsText(bool asText);

    struct Seen {
        std::vector<RecordedRequest> orders, receipts, exchanges;
        int badSigns = 0;
        std::vector<std::string> credited;  // goods ids credited, in order
    };
    Seen seen() const;
    std::size_t pendingPushes() const;

    // The handlers (public for the routes).
    TestHttpReply onPaymentOrder(const RecordedRequest& r);
    TestHttpReply onReceipt(const RecordedRequest& r);
    TestHttpReply onExchange(const RecordedRequest& r);

    const std::shared_ptr<Ledger> ledger;

private:
    nlohmann::json goodsById(const std::string& id) const;
    nlohmann::json goodsByProduct(const std::string& productId) const;
    bool creditLocked(std::int32_t uid, const nlohmann::json& goods);
    TestHttpReply receiptReply(int status) const;

    mutable std::mutex mutex_;
    nlohmann::json config_;
    std::deque<TestHttpReply> paymentReplies_, receiptReplies_, exchangeReplies_;
    std::set<std::string> creditedTransactions_;
    bool receiptStatusText_ = false;
    struct Order {
        std::int32_t uid = 0;
        std::string goodsId;
        bool paid = false;
    };
    std::map<std::string, Order> orders_;
    int nextOrder_ = 1;
    std::deque<Push> pushes_;
    Seen seen_;
};

std::shared_ptr<State> install(operator_http::State& site, operator_http::Servers servers,
                               const nlohmann::json& config);

// The signature checks of the operator, written apart from the client's signers.
std::string paySign(const nlohmann::json& params, const std::string& key);  // sorted names, URL-encoded values
std::string apiSign(const nlohmann::json& params, const std::string& key);  // sorted raw name=value texts

}  // namespace operator_script
}  // namespace test_support
