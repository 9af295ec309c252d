#pragma once
// The sign-in wheel's draw endpoints (BULLWHEEL_URL, DIAMON_LUCKBULL_URL): each checks the
// request's signature and the uid, then answers what the test or the development server set:
// a prize reply, a refusal {status -1, desc}, or a broken connection.
//
//   auto wheel = wheel_http::install(server, "/wheel", "/zuan");       // or on /index.php
//   wheel->with([](wheel_http::Replies& r) { r.free = wheel_http::freePrize(13, 500); });
//
// A request with a wrong or missing signature is refused with {status -1, desc "sign"}.
//
// On the ledger (installOnLedger) the wheel decides itself while `free` and `diamond` are null:
// free draws up to `raffleticketnum` of the account's VIP row a day, gold draws at x1, x2, x5,
// x10 (at least 20,000 gold, 10,000 left after the cost), ten prizes for 10 diamonds; the
// cost and the prizes go to the ledger, the wins to the records (BULLWHEEL_RECORD_URL) and the
// gold wins to the winners (LUCKDRAW_URL). A set `free` or `diamond` reply still answers as is.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"

namespace test_support::wheel_http {

struct Replies {
    nlohmann::json free;       // the next reply of the free/gold wheel
    nlohmann::json diamond;    // the next reply of the diamond wheel
    bool breakFree = false;    // close the connection instead
    bool breakDiamond = false;
    double delay = 0;          // real seconds before a draw reply goes out
    std::string key;           // the signing key (SIGN_KEY)
    // On the ledger: the prize ids the next draws win, front first (else a seeded pick), and
    // replies that take the place of the next winners or records reply.
    std::deque<int> nextIds;
    std::deque<TestHttpReply> winnersReplies;
    std::deque<TestHttpReply> recordReplies;
};

// What the wheel on the ledger draws from.
struct LedgerWheel {
    nlohmann::json prizes = nlohmann::json::object();  // the "lottery" records by id text
    nlohmann::json vip = nlohmann::json::array();      // VIP rows: row n is level n - 1
    std::uint32_t seed = 1;
};
// The prizes ("lottery") and VIP rows ("vip") of a packaged configuration, whose rows name
// their fields by letters.
LedgerWheel ledgerWheelOf(const nlohmann::json& config, std::uint32_t seed = 1);

// {goodsid, gold, ticket 0, car 0, yacht 0}
nlohmann::json freePrize(int goodsId, long long gold);
// {goodsid: the ids, gold, diamond, ticket 0, car 0, yacht 0}: the new totals
nlohmann::json diamondPrizes(const std::vector<int>& ids, long long gold, long long diamonds);
nlohmann::json refusal(const std::string& desc);

class State {
public:
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(replies_);
    }
    // The decoded "params" of every draw request, oldest first.
    std::vector<nlohmann::json> draws() const;
    TestHttpReply answer(const RecordedRequest& request, bool diamond);

    // --- on the ledger ---
    void useLedger(std::shared_ptr<Ledger> ledger, LedgerWheel wheel);
    // Free draws the uid has left today.
    std::int64_t freeLeft(std::int32_t uid);
    // A winner shown in the list, newest first (the list keeps the newest three).
    void addWinner(std::int32_t uid, const std::string& headerpic, const std::string& nickname, std::int64_t wingold);
    void addRecord(std::int32_t uid, int drawtype, int awardtype, std::int64_t awardvalue);
    std::vector<RecordedRequest> winnerRequests() const;
    std::vector<RecordedRequest> recordRequests() const;
    TestHttpReply onWinners(const RecordedRequest& request);
    TestHttpReply onRecords(const RecordedRequest& request);

private:
    nlohmann::json drawOnLedger(const nlohmann::json& params, bool diamond);
    int pickLocked();
    // Credits one prize at a multiple to the account and the uid's counts; the amounts won.
    nlohmann::json creditLocked(std::int32_t uid, Account& account, int id, std::int64_t multiple);

    mutable std::mutex mutex_;
    Replies replies_;
    std::vector<nlohmann::json> draws_;
    std::shared_ptr<Ledger> ledger_;
    LedgerWheel wheel_;
    std::mt19937 random_;
    std::map<std::int32_t, std::int64_t> freeUsed_;
    std::map<std::int32_t, std::pair<std::int64_t, std::int64_t>> cars_;  // uid: cars, yachts
    std::deque<nlohmann::json> winners_;
    std::map<std::int32_t, nlohmann::json> records_;
    std::vector<RecordedRequest> winnerRequests_, recordRequests_;
};

// The wheel as the operator's "/index.php" services m=Bullwheel and m=Bullwheel&a=zuan of the
// server (the development endpoint set).
std::shared_ptr<State> installOnIndex(operator_http::State& site, TestHttpServer& server, std::string key);

// The wheel on the ledger on the content server's "/index.php": the draws, LUCKDRAW_URL
// (GET m=Show&a=choujiang) and BULLWHEEL_RECORD_URL (GET m=Show&a=lottery&uid=UID&page=1).
std::shared_ptr<State> installOnLedger(operator_http::State& site, TestHttpServer& server, std::string key,
                                       LedgerWheel wheel);

// Routes POST freePath and diamondPath of the server to the wheel.
std::shared_ptr<State> install(TestHttpServer& server, const std::string& freePath, const std::string& diamondPath,
                               std::string key);

}  // namespace test_support::wheel_http
