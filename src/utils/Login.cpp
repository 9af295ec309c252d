/*
 * Sends a login through `Net` and finishes the work in the reply callback. The login record goes
 * through a replaceable function kept in a function-local static, which starts out as the standard
 * post.
 */
#include "utils/Login.h"

#include <utility>

#include <engine/Log.h>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "game.h"
#include "libs/GameState.h"
#include "net/Net.h"
#include "utils/Account.h"
#include "utils/UserSettings.h"

namespace utils {
namespace {

// The login record: user_name, signed, to LOGIN_URL of the endpoint set; the reply is not
// looked at. Nothing goes out before an endpoint set is chosen.
void postLoginRecord(const std::string& name) {
    auto url = HTTP_URL_CONFIG.find("LOGIN_URL");
    if (url == HTTP_URL_CONFIG.end() || url->second.empty()) return;
    post(url->second, nlohmann::json{{"user_name", name}}, nullptr);
}

std::function<void(const std::string&)>& httpLoginPost() {
    static std::function<void(const std::string&)> post = postLoginRecord;
    return post;
}

}  // namespace

// Falling back to the standard post here keeps the stored function from ever being empty.
void setHttpLogin(std::function<void(const std::string& name)> post) {
    httpLoginPost() = post ? std::move(post) : postLoginRecord;
}

void login(std::optional<std::string> name, std::optional<std::string> password) {
    // One missing half replaces both, so a name given without a password is dropped and never
    // paired with a stored password.
    if (!name || !password) {
        const std::optional<Account> stored = getAccount();
        name = stored ? stored->name : std::string();
        password = stored ? stored->pwd : std::string();
    }
    // The name is captured by value because the callback may run after this call and its
    // parameters are gone.
    Net.loginHandle(*name, *password, [name = *name](int result) {
        if (result != 0) {
            game.account = name;
            if (httpLoginPost()) httpLoginPost()(name);
        }
        if (!userDefault().set("setting.loginOtherPlace", nullptr)) {
            ENGINE_LOG(Warn) << "setting.loginOtherPlace was not removed";
        }
    });
}

bool accountBinding() {
    const std::optional<Account> stored = getAccount();
    return stored && !stored->pwd.empty();
}

}  // namespace utils
