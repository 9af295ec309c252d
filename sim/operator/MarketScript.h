#pragma once
// The operator's player gold market over the account ledger, on the content server's
// "/index.php" (sim/operator/OperatorHttp):
//
//   JIBIN_DH_URL  (m=Jinbi&a=dh)  checks "sign" (SIGN_KEY, URL-encoded values, sorted names);
//                 takes the gold of the offer plus the fee (tax percent of the amount) from the
//                 seller's gold and puts the offer in the book: {status 1, goldafter, goldneed};
//                 short of gold or a bad sign {status -1, desc}
//   JINBI_INTER_URL  (GET m=Jinbiinter&a=record&page=&num=&type=)  the open offers of the range
//                 `type` (1 cheapest gold per diamond first, 2 1-10, 3 11-50, 4 above 50 diamonds),
//                 page by page: {"msg": [{user_id, nickname, gold, diamond, msg, ordercode}]};
//                 an empty page "-1"
//   MYRECORD_URL  (GET m=Jinbiinter&a=myrecord&user_id=)  the uid's offers in every state:
//                 {"msg": [{status 1 open, 2 sold, 3 taken off; buyer_nick, gold, diamond, msg,
//                 ordercode}]}; none "-1"
//   JINBI_BUY_URL (POST m=Jinbibuy&a=buy, params {user_id, ordercode})  moves the price from the
//                 buyer's diamonds to the seller's and the offer's gold to the buyer:
//                 {status 1, desc, diamond, diamondafter, gold, goldafter}; an offer that is not
//                 open, one's own offer or too few diamonds {status -1, desc}
//   MY_JINBI_OFF_URL (POST m=Jinbioff&a=off, params {user_id, ordercode})  gives the seller the
//                 offer's gold back (the fee stays taken): {status 1, desc, goldafter}
//
// Bot sellers put offers into the book with addBotOffer; their gold leaves their account then.
//
//   auto market = market_script::install(*site, content, {.tax = 5});

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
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
    enum Status { Open = 1, Sold = 2, TakenOff = 3 };
    std::int64_t id = 0;
    std::int32_t uid = 0;
    std::int64_t gold = 0;
    std::int64_t diamonds = 0;
    std::string ordercode;
    std::string nickname;
    int status = Open;
    std::string buyerNick;
};

enum class Endpoint { Sell, List, Mine, Buy, TakeOff };

class State {
public:
    State(std::shared_ptr<Ledger> ledger, Rules rules) : ledger(std::move(ledger)), rules_(rules) {}

    // Replies that take the place of the next computed ones (after the request is recorded).
    void scriptSellReply(TestHttpReply reply);
    void scriptReply(Endpoint endpoint, TestHttpReply reply);

    // An offer of a bot seller (its gold leaves its account); the offer's ordercode.
    std::string addBotOffer(std::int32_t uid, const std::string& nickname, std::int64_t gold, std::int64_t diamonds);

    struct Seen {
        std::vector<RecordedRequest> sales, lists, mine, buys, takeOffs;
        int badSigns = 0;
    };
    Seen seen() const;
    std::vector<Offer> book() const;

    TestHttpReply onSell(const RecordedRequest& r);
    TestHttpReply onList(const RecordedRequest& r);
    TestHttpReply onMine(const RecordedRequest& r);
    TestHttpReply onBuy(const RecordedRequest& r);
    TestHttpReply onTakeOff(const RecordedRequest& r);

    const std::shared_ptr<Ledger> ledger;

private:
    mutable std::mutex mutex_;
    Rules rules_;
    std::optional<TestHttpReply> scripted(Endpoint endpoint);
    Offer* find(const std::string& ordercode);

    std::map<Endpoint, std::deque<TestHttpReply>> replies_;
    std::vector<Offer> book_;
    std::int64_t nextOffer_ = 1;
    Seen seen_;
};

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& content, Rules rules = {});

}  // namespace test_support::market_script
