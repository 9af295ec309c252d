/*
 * Keeps SMS codes and reset passwords per phone in memory and answers form posts that ask for a
 * code or set a password. install() routes the posts to handle(), which changes the maps of State
 * under its mutex; the other State methods work on the same maps. A password reset needs a code
 * issued earlier for that phone, either by a post or by sendCode().
 */
#include "sim/operator/SmsEndpoint.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Http_url_config.h"

namespace test_support::sms_endpoint {
namespace {

TestHttpReply jsonReply(const nlohmann::json& body) {
    TestHttpReply reply;
    reply.contentType = "application/json";
    reply.body = body.dump();
    return reply;
}

bool isPhone(const std::string& tel) {
    return tel.size() == 11 && std::all_of(tel.begin(), tel.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string field(const RecordedRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.formFields())
        if (key == name) return value;
    return {};
}

}  // namespace

// The caller must hold mutex_, which is not recursive, so nothing here may lock it again. The sum
// stays between 246801 and 946800, hence six digits: the first code is 246801, the second 254720.
std::string State::freshCodeLocked(const std::string& phone) {
    // Six digits that differ from one code to the next.
    std::string code = std::to_string(246'801 + (next_++ * 7'919) % 700'000);
    codes_[phone] = code;
    return code;
}

std::string State::sendCode(const std::string& phone) {
    std::lock_guard lock(mutex_);
    return freshCodeLocked(phone);
}

std::optional<std::string> State::codeOf(const std::string& phone) const {
    std::lock_guard lock(mutex_);
    auto it = codes_.find(phone);
    return it == codes_.end() ? std::nullopt : std::optional(it->second);
}

// Works only for a uid that a type 3 request has tied to a phone. A wrong code returns false and
// leaves the stored one usable.
bool State::takeCodeOfUid(std::int32_t uid, const std::string& code) {
    std::lock_guard lock(mutex_);
    auto phone = phoneOf_.find(uid);
    if (phone == phoneOf_.end()) return false;
    auto sent = codes_.find(phone->second);
    if (sent == codes_.end() || sent->second != code) return false;
    codes_.erase(sent);
    return true;
}

std::optional<std::string> State::passwordOf(const std::string& phone) const {
    std::lock_guard lock(mutex_);
    auto it = passwords_.find(phone);
    return it == passwords_.end() ? std::nullopt : std::optional(it->second);
}

void State::answerWith(std::string body) {
    std::lock_guard lock(mutex_);
    override_ = std::move(body);
}

TestHttpReply handle(State& state, const RecordedRequest& request) {
    const std::string type = field(request, "type");
    const std::string tel = field(request, "tel");
    // Filled under the lock but called after its release, so a callback may use the State methods
    // that lock mutex_ without deadlock.
    std::function<void()> tell;
    TestHttpReply reply;
    {
        std::lock_guard lock(state.mutex_);
        if (!state.override_.empty()) {
            reply.body = state.override_;
            return reply;
        }
        if (!isPhone(tel)) return jsonReply({{"error", "手机号码不正确"}});
        if (type == "2" || type == "3") {
            const std::string code = state.freshCodeLocked(tel);
            if (type == "3") {
                // A missing or non-numeric uid makes stoi throw; the code is still issued, but no
                // phone is noted for takeCodeOfUid().
                try {
                    state.phoneOf_[std::stoi(field(request, "uid"))] = tel;
                } catch (const std::exception&) {
                }
            }
            if (state.onCode) tell = [&state, tel, code] { state.onCode(tel, code); };
            reply = jsonReply({{"tel", tel}, {"status", 1}});
        } else if (type == "5") {
            auto sent = state.codes_.find(tel);
            if (sent == state.codes_.end() || sent->second != field(request, SMS_CODE_FIELD))
                return jsonReply({{"error", "验证码错误"}});
            state.codes_.erase(sent);
            const std::string password = field(request, "code");
            state.passwords_[tel] = password;
            if (state.onPassword) tell = [&state, tel, password] { state.onPassword(tel, password); };
            reply = jsonReply({{"tel", tel}});
        } else {
            return jsonReply({{"error", "未知的请求类型"}});
        }
    }
    if (tell) tell();
    return reply;
}

std::shared_ptr<State> install(TestHttpServer& services) {
    auto state = std::make_shared<State>();
    // The route holds only a weak reference, so the endpoint lasts as long as the caller keeps the
    // returned pointer; later posts get 404.
    std::weak_ptr<State> weak = state;
    services.route("POST", kPath, [weak](const RecordedRequest& request) {
        auto s = weak.lock();
        if (!s) return TestHttpReply{.status = 404};
        return handle(*s, request);
    });
    return state;
}

}  // namespace test_support::sms_endpoint
