#include "utils/Login.h"

#include <utility>

#include <engine/Log.h>

#include "game.h"
#include "libs/GameState.h"
#include "net/Net.h"
#include "utils/Account.h"
#include "utils/UserSettings.h"

namespace utils {
namespace {

std::function<void(const std::string&)>& httpLoginPost() {
    static std::function<void(const std::string&)> post;
    return post;
}

}  // namespace

void setHttpLogin(std::function<void(const std::string& name)> post) { httpLoginPost() = std::move(post); }

void login(std::optional<std::string> name, std::optional<std::string> password) {
    if (!name || !password) {
        const std::optional<Account> stored = getAccount();
        name = stored ? stored->name : std::string();
        password = stored ? stored->pwd : std::string();
    }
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
