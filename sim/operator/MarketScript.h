#pragma once
// The operator's player gold market over the account ledger, on the content server's
// "/index.php" (sim/operator/OperatorHttp):
//
//   JIBIN_DH_URL  (m=Jinbi&a=dh)  checks "sign" (SIGN_KEY, URL-encoded values, sorted names);
//                 takes the gold of the offer plus the fee (tax percent of the amount) from the
//                 seller's gold and puts the offer in the book: {status 1, goldafter, goldneed};
//                 short of gold or a bad sign {status -1, desc}
//
//   auto market = market_script::install(*site, content, {.tax = 5});

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"

namespace test_support::market_script {

struct Rules {
    std::int64_t tax = 5;  // percent of the amount sold
};

struct Offer {
    std::int64_t id = 0;
    std::int32_t uid = 0;
    std::int64_t gold = 0;
    std::int64_t diamonds = 0;
};

class State {
public:
    State(std::shared_ptr<Ledger> ledger, Rules rules) : ledger(std::move(ledger)), rules_(rules) {}

    // Replies that take the place of the next computed ones (after the request is recorded).
    void scriptSellReply(TestHttpReply reply);

    struct Seen {
        std::vector<RecordedRequest> sales;
        int badSigns = 0;
    };
    Seen seen() const;
    std::vector<Offer> book() const;

    TestHttpReply onSell(const RecordedRequest& r);

    const std::shared_ptr<Ledger> ledger;

private:
    mutable std::mutex mutex_;
    Rules rules_;
    std::deque<TestHttpReply> sellReplies_;
    std::vector<Offer> book_;
    std::int64_t nextOffer_ = 1;
    Seen seen_;
};

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& content, Rules rules = {});

}  // namespace test_support::market_script
