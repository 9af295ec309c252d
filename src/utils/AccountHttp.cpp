/*
 * Sends the account posts and turns their replies into callbacks or into fields of `game`. Both
 * wheels share spin, which sorts a reply into failure, refusal or result. The external login check
 * keeps its state in one VetifyRequest that passes from post to retry timer and back until
 * sendVetify reaches an answer or runs out of attempts. The two remaining posts pass no reply
 * handler.
 */
#include "utils/AccountHttp.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "JavaUtils.h"
#include "config.h"
#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "game.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Toast.h"

namespace utils {
namespace {

using nlohmann::json;

// Without a uid the posts still go out, carrying user_id 0.
std::int64_t ownUid() { return game.uid.value_or(0); }

void spin(const std::string& url, json fields, WheelCallback cb, std::function<void()> failed) {
    post(url, std::move(fields), [cb = std::move(cb), failed = std::move(failed)](const engine::HttpResponse& event) {
        // done and fail borrow cb by reference, so they may only be used before this handler
        // returns.
        auto done = [&cb](std::optional<json> result) {
            if (cb) cb(result);
        };
        auto fail = [&] {
            if (failed) failed();
            done(std::nullopt);
        };
        if (!event.completed()) return fail();
        HttpReply reply = readHttpReply(event.body);
        // Tested before the refusal, so a reply whose data is no object takes the failure path,
        // whatever its kind, and shows no toast here.
        if (!reply.data.is_object()) return fail();
        if (reply.kind == HttpReplyKind::Refused) {
            showToast(reply.text);
            return done(std::nullopt);
        }
        done(std::move(reply.data));
    });
}

std::string nameText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return jsonText(value);
}

// Held by shared_ptr because it has to outlive each post: the reply handler and the retry timer
// both capture it, and the last one to let go frees it.
struct VetifyRequest {
    std::string url;
    json account;
    std::function<void(int)> cb;
    int attempt = 0;
};

void sendVetify(std::shared_ptr<VetifyRequest> request) {
    ++request->attempt;
    post(request->url, vetifyPlatformUidFields(request->account), [request](const engine::HttpResponse& event) {
        if (!event.completed()) {
            // attempt is raised before each post, so failures 1 to 4 schedule another post and the
            // fifth reports -1. That makes four pauses, 8 s of waiting besides the posts
            // themselves.
            if (request->attempt >= kVetifyAttempts) {
                ENGINE_LOG(Warn) << "external login check: no answer after " << request->attempt << " posts";
                if (request->cb) request->cb(-1);
                return;
            }
            ENGINE_LOG(Debug) << "external login check failed (" << tq::HTTP::eventName(event) << "), again in "
                              << kVetifyRetryDelay << " s";
            engine::Director::instance().scheduler().scheduleOnce([request] { sendVetify(request); },
                                                                  kVetifyRetryDelay);
            return;
        }
        pullUserData(event.body);
        const json reply = engine::readJson(event.body);
        // Only a record that names the account is an acceptance; -1, other values and
        // records without user_id are refusals.
        if (!reply.is_object() || !reply.contains("user_id")) {
            if (request->cb) request->cb(-1);
            return;
        }
        // thirdId keeps the JSON value as it came, while the name is turned into text; a missing
        // or null user_name gives an empty one.
        game.thirdId = reply["user_id"];
        game.thirdName = nameText(reply.value("user_name", json()));
        if (request->cb) request->cb(1);
    });
}

}  // namespace

void bullwheel(int drawtype, int drawtimes, WheelCallback cb, std::function<void()> failed) {
    spin(httpUrl("BULLWHEEL_URL"), {{"user_id", ownUid()}, {"drawtype", drawtype}, {"drawtimes", drawtimes}},
         std::move(cb), std::move(failed));
}

void diamonbullwheel(WheelCallback cb, std::function<void()> failed) {
    spin(httpUrl("DIAMON_LUCKBULL_URL"), {{"user_id", ownUid()}}, std::move(cb), std::move(failed));
}

json vetifyPlatformUidFields(const json& account) {
    const DeviceInfo& device = game.deviceInfo;
    json fields = {
        {"type", 1},
        {"channel", GAME_CHANNEL_ID},
        {"version", VERSION_HOST},
        {"imsi", device.imsi},
        {"imei", device.imei},
        {"model", device.model},
        {"hostversion", VERSION_HOST},
        {"macaddr", device.mac},
    };
    if (account.is_object()) {
        // The caller's fields replace the defaults of the same name: an account with type 2 is
        // sent with type 2, not 1. The token is set after this loop, so a thirdToken of `game`
        // wins over one in the account.
        for (const auto& [name, value] : account.items()) fields[name] = value;
    }
    if (game.thirdToken) fields["token"] = *game.thirdToken;
    return fields;
}

void vetifyPlatformUid(const json& account, std::function<void(int)> cb) {
    if (game.ThirdLoginUrl.empty()) {
        showToast(kThirdLoginUrlMissing);
        return;
    }
    auto request = std::make_shared<VetifyRequest>();
    request->url = game.ThirdLoginUrl;
    // The account is kept, not the finished fields: sendVetify builds them anew for each post, so
    // a retry picks up the device data and token `game` holds by then.
    request->account = account;
    request->cb = std::move(cb);
    sendVetify(std::move(request));
}

void saveRemoteUserConfig(bool loginBroadcastEnabled) {
    post(httpUrl("USER_CONFIG_URL"), json{{"user_id", ownUid()}, {"paihang", loginBroadcastEnabled ? 1 : 0}}, nullptr);
}

void httpLogin(const std::string& account) {
    post(httpUrl("LOGIN_URL"), json{{"user_name", account}}, nullptr);
}

}  // namespace utils
