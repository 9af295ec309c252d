/*
 * Plays the operator's invite, user-config and rank endpoints for the lobby. A route handler turns
 * its weak pointer into the state, and the state's method checks the request, records it and
 * builds a reply from the published settings. One mutex guards the settings, the claims and the
 * recorded requests, so a callback given to with() must not call back into a method that locks.
 * Signed requests are checked against the key that install stores before it adds the routes; rank
 * requests have no signature check.
 */
#include "sim/operator/LobbyHttp.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "sim/operator/OperatorScript.h"

using nlohmann::json;

namespace test_support::lobby_http {

namespace {

TestHttpReply jsonReply(const json& value) {
    TestHttpReply reply;
    reply.contentType = "application/json";
    // By default dump throws on text that is not valid UTF-8; replace substitutes the bad bytes so
    // a reply is still produced.
    reply.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return reply;
}

json refusal(const std::string& desc) { return {{"status", -1}, {"desc", desc}}; }

// The signed "params" of a request, or null when absent or the signature is wrong.
json signedParams(const RecordedRequest& request, const std::string& key) {
    json params;
    for (const auto& [name, value] : request.formFields())
        if (name == "params") params = json::parse(value, nullptr, false);
    // A failed parse yields a discarded value rather than an exception, and it fails is_object()
    // here just like a missing field.
    if (!params.is_object() || !params.contains("sign") || !params["sign"].is_string()) return nullptr;
    json rest = params;
    rest.erase("sign");
    if (params["sign"].get<std::string>() != operator_script::apiSign(rest, key)) return nullptr;
    return params;
}

// Text is read by atoll, so "12ab" gives 12 and text without leading digits gives 0, the same as a
// missing field.
std::int64_t whole(const json& record, const char* field) {
    auto it = record.find(field);
    if (it == record.end()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) return std::atoll(it->get<std::string>().c_str());
    return 0;
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[3];
    std::snprintf(day, sizeof day, "%02d", local.tm_mday);
    return day;
}

}  // namespace

json sampleRows(int kind, int n) {
    static const char* names[] = {"赌神", "小李飞刀", "金花王", "幸运星", "夜猫子", "老船长", "阿福", "青青"};
    json rows = json::array();
    const long long top = kind == 1 ? 98'000'000 : kind == 2 ? 9'800 : 980;
    for (int i = 0; i < n; ++i) {
        // Dividing by n + 2 keeps the last row above zero: kind 1 with n = 3 steps by 19600000,
        // giving 98000000, 78400000 and 58800000.
        const long long total = top - top / (n + 2) * i;
        rows.push_back({{"uid", 20001 + i},
                        {"nickname", std::string(names[i % 8]) + std::to_string(i + 1)},
                        {"total", total},
                        {"vip_type", (n - i) % 7},
                        {"gender", i % 2 + 1},
                        {"avatar", ""}});
    }
    return rows;
}

std::vector<json> State::invites() const {
    std::lock_guard lock(mutex_);
    return invites_;
}
std::vector<json> State::userConfigs() const {
    std::lock_guard lock(mutex_);
    return configs_;
}
std::vector<std::map<std::string, std::string>> State::rankRequests() const {
    std::lock_guard lock(mutex_);
    return ranks_;
}

TestHttpReply State::invite(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const json params = signedParams(request, published_.key);
    if (params.is_null()) return jsonReply(refusal("sign"));
    invites_.push_back(params);
    TestHttpReply reply;
    // Both overrides return before the claim is made, so a broken or raw reply pays nothing and
    // leaves the uid free to claim later.
    if (published_.breakInvite) {
        reply.breakAfterHeaders = true;
        return reply;
    }
    if (published_.inviteBody) {
        reply.body = *published_.inviteBody;
        return reply;
    }
    const std::int64_t uid = whole(params, "user_id");
    const std::string code = params.value("code", std::string());
    auto it = published_.codes.find(code);
    if (it == published_.codes.end()) return jsonReply(refusal("邀请码不存在"));
    // The code was looked up first, so an unknown code does not use up the claim. The set is keyed
    // by uid alone: a second valid code is refused too.
    if (!claimed_.insert(uid).second) return jsonReply(refusal("您已经填写过邀请码"));
    if (ledger) ledger->with(static_cast<std::int32_t>(uid), [&](Account& a) { a.gold += static_cast<std::uint64_t>(it->second); });
    return jsonReply({{"status", 1}, {"gold", it->second}});
}

TestHttpReply State::userConfig(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const json params = signedParams(request, published_.key);
    if (params.is_null()) return jsonReply(refusal("sign"));
    configs_.push_back(params);
    return jsonReply({{"status", 1}});
}

TestHttpReply State::rank(const RecordedRequest& request) {
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : request.formFields()) fields[name] = value;
    std::lock_guard lock(mutex_);
    ranks_.push_back(fields);
    if (published_.rankBody) {
        TestHttpReply reply;
        reply.body = *published_.rankBody;
        return reply;
    }
    // operator[] adds a missing field as empty text, which reads as 0; the recorded copy was taken
    // before and does not show it.
    const int kind = std::atoi(fields["type"].c_str());
    const std::int64_t uid = std::atoll(fields["uid"].c_str());
    auto it = published_.ranks.find(kind);
    const json rows = it == published_.ranks.end() ? json::array() : it->second;
    // Places count from 1, and 0 means the uid is not in the list.
    int place = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (whole(rows[i], "uid") == uid) place = static_cast<int>(i + 1);
    return jsonReply({{"paihang", rows},
                      {"ts", static_cast<std::int64_t>(std::time(nullptr)) + published_.rankTtl},
                      {"flag", place},
                      {"day", today()}});
}

std::shared_ptr<State> install(operator_http::State& site, TestHttpServer& services, TestHttpServer& content,
                               std::string key) {
    auto state = std::make_shared<State>();
    state->ledger = site.ledger;
    state->with([&](Published& p) { p.key = std::move(key); });
    // Weak, so the routes do not keep the state alive; they answer 404 once the caller lets it go.
    std::weak_ptr<State> weak = state;
    site.addIndexService(content, "POST", "Spread", "", [weak](const RecordedRequest& r) {
        auto s = weak.lock();
        return s ? s->invite(r) : TestHttpReply{404};
    });
    site.addIndexService(content, "POST", "Userconfig", "", [weak](const RecordedRequest& r) {
        auto s = weak.lock();
        return s ? s->userConfig(r) : TestHttpReply{404};
    });
    services.route("POST", "/Pay/paihang.php", [weak](const RecordedRequest& r) {
        auto s = weak.lock();
        return s ? s->rank(r) : TestHttpReply{404};
    });
    return state;
}

}  // namespace test_support::lobby_http
