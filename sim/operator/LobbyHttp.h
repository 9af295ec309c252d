#pragma once
// The lobby's operator endpoints beside the operator's content: the invite-code reward
// (YAOQINTMA_URL, signed), the rank lists (RAND_URL, form fields type and uid) and the saved
// login-broadcast setting (USER_CONFIG_URL, signed, recorded).
//
//   auto lobby = lobby_http::install(*operatorSite, services, content, SIGN_KEY());
//   lobby->with([](lobby_http::Published& p) { p.codes["12345678"] = 30000; });
//
// An invite code the operator knows pays its gold once per uid into the ledger; another code,
// a second claim or a wrong signature is refused {status -1, desc}. The rank lists are the
// rows the test or the development server sets per kind, the own place taken from them.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"

namespace test_support::lobby_http {

struct Published {
    std::map<std::string, long long> codes;       // invite code -> gold it pays
    std::optional<std::string> inviteBody;        // answer this raw body instead (bad replies)
    bool breakInvite = false;                     // close the connection instead
    std::map<int, nlohmann::json> ranks;          // kind -> rows {uid, nickname, total, vip_type, ...}
    std::optional<std::string> rankBody;          // answer this raw body to every rank request
    std::int64_t rankTtl = 3600;                  // seconds the list stays fresh
    std::string key;                              // the signing key (SIGN_KEY)
};

// n sample rows for a kind, the largest total first; uid 20001 onwards.
nlohmann::json sampleRows(int kind, int n);

class State {
public:
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(published_);
    }
    // The decoded "params" of the signed requests, oldest first.
    std::vector<nlohmann::json> invites() const;
    std::vector<nlohmann::json> userConfigs() const;
    // The form fields of the rank requests, oldest first.
    std::vector<std::map<std::string, std::string>> rankRequests() const;

    TestHttpReply invite(const RecordedRequest& request);
    TestHttpReply userConfig(const RecordedRequest& request);
    TestHttpReply rank(const RecordedRequest& request);

    std::shared_ptr<Ledger> ledger;

private:
    mutable std::mutex mutex_;
    Published published_;
    std::set<std::int64_t> claimed_;
    std::vector<nlohmann::json> invites_, configs_;
    std::vector<std::map<std::string, std::string>> ranks_;
};

// Invite and user config on the content server's "/index.php" (m=Spread, m=Userconfig), the
// rank lists on the services server's "/Pay/paihang.php", replacing the operator's own.
std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& services, TestHttpServer& content,
                               std::string key);

}  // namespace test_support::lobby_http
