/*
 * Answers SMS form posts with a fixed, configurable code and stores new passwords as posted. Each
 * request is recorded before the reply is chosen: a raw reply wins over an error text, and both
 * win over the normal handling by type. The whole choice runs inside State::with(), under the
 * mutex that guards Config.
 */
#include "sim/operator/SmsScript.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace test_support::sms_script {

namespace {

bool elevenDigits(const std::string& tel) {
    return tel.size() == 11 && std::all_of(tel.begin(), tel.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

TestHttpReply json(const nlohmann::json& body) {
    TestHttpReply reply;
    reply.contentType = "application/json";
    reply.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return reply;
}

}  // namespace

std::shared_ptr<State> install(TestHttpServer& server, const std::string& path) {
    auto state = std::make_shared<State>();
    std::weak_ptr<State> weak = state;
    server.route("POST", path, [weak](const RecordedRequest& request) {
        auto st = weak.lock();
        if (!st) return TestHttpReply{.status = 503};
        Fields fields;
        // When a name is repeated, its last value stays.
        for (const auto& [name, value] : request.formFields()) fields[name] = value;
        TestHttpReply reply = st->with([&](Config& c) {
            // Stored before the lookups below, because operator[] on fields adds empty entries for
            // missing names; the record thus shows just what was posted.
            c.requests.push_back(fields);
            if (c.requests.size() > kKeptRequests) c.requests.erase(c.requests.begin());
            if (c.reply) {
                TestHttpReply raw;
                raw.body = *c.reply;
                return raw;
            }
            if (c.error) return json({{"error", *c.error}});
            const std::string tel = fields["tel"];
            if (!elevenDigits(tel)) return json({{"error", "手机号码不正确"}});
            const std::string type = fields["type"];
            if (type == "1" || type == "2" || type == "3") return json({{"msg", c.code}, {"tel", tel}});
            if (type == "5") {
                c.passwords[tel] = fields["code"];
                return json({{"tel", tel}});
            }
            return json({{"error", "未知的请求"}});
        });
        return reply;
    });
    return state;
}

}  // namespace test_support::sms_script
