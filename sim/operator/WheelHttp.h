#pragma once
// The sign-in wheel's draw endpoints (BULLWHEEL_URL, DIAMON_LUCKBULL_URL): each checks the
// request's signature and the uid, then answers what the test or the development server set:
// a prize reply, a refusal {status -1, desc}, or a broken connection.
//
//   auto wheel = wheel_http::install(server, "/wheel", "/zuan");       // or on /index.php
//   wheel->with([](wheel_http::Replies& r) { r.free = wheel_http::freePrize(13, 500); });
//
// A request with a wrong or missing signature is refused with {status -1, desc "sign"}.

#include <functional>
#include <memory>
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
    std::string key;           // the signing key (SIGN_KEY)
};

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

private:
    mutable std::mutex mutex_;
    Replies replies_;
    std::vector<nlohmann::json> draws_;
};

// The wheel as the operator's "/index.php" services m=Bullwheel and m=Bullwheel&a=zuan of the
// server (the development endpoint set).
std::shared_ptr<State> installOnIndex(operator_http::State& site, TestHttpServer& server, std::string key);

// Routes POST freePath and diamondPath of the server to the wheel.
std::shared_ptr<State> install(TestHttpServer& server, const std::string& freePath, const std::string& diamondPath,
                               std::string key);

}  // namespace test_support::wheel_http
