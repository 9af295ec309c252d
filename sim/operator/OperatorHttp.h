#pragma once
// The operator's HTTP endpoints as the client calls them: the remote configuration (pointer
// and archive), the cached lists (tasks, mute list, friend pages, customer-service replies),
// notices and system broadcasts, the rank lists, the login record, the saved user settings,
// and the posts nobody answers with content (behaviour and broadcast logs, error reports,
// customer-service messages). One HTTP server per port, as the development endpoint set has
// them:
//
//   TestHttpServer pictures("127.0.0.1", 9101), services("127.0.0.1", 9102), content("127.0.0.1", 9103);
//   auto op = operator_http::install({pictures, services, content}, ledger);
//   op->with([](operator_http::Published& p) { p.blackList = "5,6"; p.blackListTs = 2; });
//
// A list request that sends the time stamp of what the operator publishes gets "-1"
// (unchanged), as the client's caches expect. The handlers run on the HTTP servers' threads.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"

namespace test_support::operator_http {

// What the operator publishes; a time stamp changes with its content.
struct Published {
    nlohmann::json config = nlohmann::json::object();  // config.txt of the archive
    std::int64_t configTs = 1;
    nlohmann::json notices = nlohmann::json::array();
    std::int64_t noticesTs = 1;
    nlohmann::json tasks = nlohmann::json::array();
    std::int64_t tasksTs = 1;
    nlohmann::json broadcasts = nlohmann::json::array();
    std::int64_t broadcastsTs = 1;
    std::string blackList;  // muted uids separated by ","
    std::int64_t blackListTs = 1;
    nlohmann::json friends = nlohmann::json::array();  // friend records of every uid
    // Replies to the player, [1, unix time, text]; a request with a time stamp gets those newer
    // than it.
    nlohmann::json customerService = nlohmann::json::array();
    std::int64_t customerServiceTs = 1;
    // When not empty, every message posted to customer service is answered at once with this
    // text and the message, stamped with the time of the post.
    std::string customerServiceAnswer;
};

struct IndexTable;

class State {
public:
    explicit State(std::shared_ptr<Ledger> ledger) : ledger(std::move(ledger)) {}

    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(published_);
    }
    // The posts received (logs, records, messages), oldest first.
    std::vector<RecordedRequest> posts() const;

    const std::shared_ptr<Ledger> ledger;

    // Adds a service to the "/index.php" of one of the servers the operator was installed on,
    // told apart by its "m" and "a" query values like the built-in ones (the payment
    // endpoints of sim/operator/OperatorScript). Nothing for another server.
    void addIndexService(TestHttpServer& server, const std::string& method, const std::string& m,
                         const std::string& a, std::function<TestHttpReply(const RecordedRequest&)> handler);

private:
    friend struct Routes;
    std::map<const TestHttpServer*, std::shared_ptr<IndexTable>> index_;
    mutable std::mutex mutex_;
    Published published_;
    std::vector<RecordedRequest> posts_;
};

struct Servers {
    TestHttpServer& pictures;  // 9101: avatars, error reports
    TestHttpServer& services;  // 9102: logs, ranks, SMS, customer service, payments
    TestHttpServer& content;   // 9103: configuration, lists, notices, accounts
};

std::shared_ptr<State> install(Servers servers, std::shared_ptr<Ledger> ledger);

// Reply bodies, as the client reads them.
std::string listBody(const nlohmann::json& msg, std::int64_t ts);  // {"msg": ..., "ts": ...}
std::string pointerBody(std::int64_t ts, const std::string& archiveUrl);
// A zip archive holding config/config.txt with the configuration.
std::string configArchive(const nlohmann::json& config);

}  // namespace test_support::operator_http
