#include "sim/operator/WheelHttp.h"

#include "sim/operator/OperatorScript.h"

using nlohmann::json;

namespace test_support::wheel_http {

json freePrize(int goodsId, long long gold) {
    return {{"goodsid", goodsId}, {"gold", gold}, {"ticket", 0}, {"car", 0}, {"yacht", 0}};
}

json diamondPrizes(const std::vector<int>& ids, long long gold, long long diamonds) {
    return {{"goodsid", ids}, {"gold", gold}, {"diamond", diamonds}, {"ticket", 0}, {"car", 0}, {"yacht", 0}};
}

json refusal(const std::string& desc) { return {{"status", -1}, {"desc", desc}}; }

std::vector<json> State::draws() const {
    std::lock_guard lock(mutex_);
    return draws_;
}

TestHttpReply State::answer(const RecordedRequest& request, bool diamond) {
    json params;
    for (const auto& [name, value] : request.formFields())
        if (name == "params") params = json::parse(value, nullptr, false);
    std::lock_guard lock(mutex_);
    TestHttpReply reply;
    reply.contentType = "application/json";
    if (!params.is_object() || !params.contains("sign") || !params["sign"].is_string()) {
        reply.body = refusal("sign").dump();
        return reply;
    }
    json unsignedParams = params;
    unsignedParams.erase("sign");
    if (params["sign"].get<std::string>() != operator_script::apiSign(unsignedParams, replies_.key)) {
        reply.body = refusal("sign").dump();
        return reply;
    }
    draws_.push_back(params);
    if (diamond ? replies_.breakDiamond : replies_.breakFree) {
        reply.breakAfterHeaders = true;
        return reply;
    }
    reply.body = (diamond ? replies_.diamond : replies_.free).dump();
    return reply;
}

namespace {
void defaults(State& state, std::string key) {
    state.with([&](Replies& r) {
        r.key = std::move(key);
        r.free = freePrize(13, 500);
        r.diamond = diamondPrizes({13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, 0, 0);
    });
}
}  // namespace

std::shared_ptr<State> installOnIndex(operator_http::State& site, TestHttpServer& server, std::string key) {
    auto state = std::make_shared<State>();
    defaults(*state, std::move(key));
    std::weak_ptr<State> weak = state;
    for (const auto& [a, diamond] : {std::pair<const char*, bool>{"", false}, {"zuan", true}}) {
        const bool isDiamond = diamond;
        site.addIndexService(server, "POST", "Bullwheel", a, [weak, isDiamond](const RecordedRequest& request) {
            auto s = weak.lock();
            return s ? s->answer(request, isDiamond) : TestHttpReply{404};
        });
    }
    return state;
}

std::shared_ptr<State> install(TestHttpServer& server, const std::string& freePath, const std::string& diamondPath,
                               std::string key) {
    auto state = std::make_shared<State>();
    defaults(*state, std::move(key));
    std::weak_ptr<State> weak = state;
    auto route = [weak](bool diamond) {
        return [weak, diamond](const RecordedRequest& request) {
            auto s = weak.lock();
            return s ? s->answer(request, diamond) : TestHttpReply{404};
        };
    };
    server.route("POST", freePath, route(false));
    server.route("POST", diamondPath, route(true));
    return state;
}

}  // namespace test_support::wheel_http
