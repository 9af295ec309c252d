#pragma once
// The operator's SMS service (a form POST of uid, tel, type and, for some types, code):
// types 1 (binding), 2 (forgotten password) and 3 (bank password) send a code and answer
// {msg: the code, tel}; type 5 sets the password of the account `tel` to the field code and
// answers {tel}. A number that is not 11 digits gets {error}. Every request's fields are
// recorded. The handler runs on the HTTP server's thread.
//
//   auto sms = sms_script::install(services);        // on the server of BING_PHONE_URL
//   sms->with([](sms_script::Config& c) { c.reply = "not json"; });

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/TestHttpServer.h"

namespace test_support::sms_script {

inline constexpr const char* kPath = "/Pay/sms_send.php";
inline constexpr std::size_t kKeptRequests = 500;  // the newest, for a long-running server

using Fields = std::map<std::string, std::string>;

struct Config {
    std::string code = "1234";         // the code every request gets
    std::optional<std::string> error;  // answer {error} with this text to every request
    std::optional<std::string> reply;  // answer this body as it is to every request
    std::map<std::string, std::string> passwords;  // set by type 5: tel -> new password
    std::vector<Fields> requests;      // the requests' fields, oldest first (the newest kKeptRequests)
};

class State {
public:
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(config_);
    }

private:
    friend std::shared_ptr<State> install(TestHttpServer&, const std::string&);
    std::mutex mutex_;
    Config config_;
};

std::shared_ptr<State> install(TestHttpServer& server, const std::string& path = kPath);

}  // namespace test_support::sms_script
