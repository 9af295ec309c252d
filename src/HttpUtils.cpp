/*
 * Sends the operator's API requests and sorts the replies into kinds. A signed post cleans the
 * record, digests its signing text through genSig, stores the signature, serialises the record and
 * hands the form to the shared client; get and postData leave out the signing. Callers of post and
 * get receive the raw event, and readHttpReply is a separate step that they apply to the body
 * text. Nothing is remembered here between requests.
 */
#include "HttpUtils.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "LanguageConfig.h"
#include "const.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Md5.h"
#include "tq_framework/net/HTTP.h"

namespace utils {
namespace {

// Takes over the callback and lets it be empty: calling an empty std::function directly would
// throw when the reply arrives.
engine::HttpClient::Completion forward(HttpEventCallback callback) {
    return [callback = std::move(callback)](const engine::HttpResponse& event) {
        if (callback) callback(event);
    };
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    // Both positions are inclusive, hence the + 1: in " -1\r\n" they are 1 and 2, which keeps the
    // two characters "-1".
    return std::string(text.substr(first, last - first + 1));
}

// The refusal text of a reply field: a text as it is, anything else as its JSON text.
std::string replyText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Without this test a null field would be shown as the word "null".
    if (value.is_null()) return {};
    return jsonText(value);
}

}  // namespace

std::string signValueText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_float()) {
        // A whole number is signed without a decimal point, as the server prints it.
        const double number = value.get<double>();
        // The bound lies just under 2^53, up to which a double holds every whole number exactly,
        // and it keeps the cast within range. 5.0 is signed as "5"; 2.5, infinities and NaN go on
        // to jsonText.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return std::to_string(static_cast<long long>(number));
    }
    return jsonText(value);
}

std::string jsonText(const nlohmann::json& record) { return engine::jsonText(record); }

std::string signingText(const nlohmann::json& record, const std::string& key) {
    std::vector<std::string> pieces;
    if (record.is_object()) {
        for (const auto& [name, value] : record.items()) pieces.push_back(name + "=" + signValueText(value));
    }
    // Whole texts in byte order, so "user=" sorts before "user_id=".
    std::sort(pieces.begin(), pieces.end());
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty()) text += '&';
        text += piece;
    }
    return text + "&key=" + key;
}

std::string genSig(const nlohmann::json& record, const std::optional<std::string>& key) {
    return engine::md5Hex(signingText(record, key ? *key : SIGN_KEY()));
}

std::string post(const std::string& url, nlohmann::json& record, HttpEventCallback callback,
                 std::optional<double> timeoutSeconds) {
    // Replaces the caller's own value, since setting record["sign"] would throw on an array or a
    // text.
    if (!record.is_object()) record = nlohmann::json::object();
    // Signed as it will be sent: texts with bytes that are not UTF-8 go out replaced.
    record = engine::withValidText(record);
    // Must come before "sign" is stored, or the signature would be part of its own input.
    const std::string sign = genSig(record);
    record["sign"] = sign;
    // Serialised once, so the text returned to the caller is exactly the form field that is sent.
    const std::string params = jsonText(record);

    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::Post;
    request.url = url;
    request.formFields = {{"params", params}};
    request.timeoutSeconds = timeoutSeconds.value_or(HTTP_POST_TIMEOUT);
    ENGINE_LOG(Debug) << "signed post to " << url;
    tq::HTTP::client().send(std::move(request), forward(std::move(callback)));
    return params;
}

std::string postFailureText(const engine::HttpResponse& event) {
    // Does not check whether the request failed: call it only for an event that did not complete.
    return std::string(Language::get(event.notKnown() ? "HTTP_RESULT_UNKNOWN_NOTICE" : "HTTP_CONNECT_ERROR_NOTICE"));
}

std::string post(const std::string& url, nlohmann::json&& record, HttpEventCallback callback,
                 std::optional<double> timeoutSeconds) {
    // The named local selects the overload that takes a reference; passing an rvalue on would make
    // this function call itself without end.
    nlohmann::json own = std::move(record);
    return post(url, own, std::move(callback), timeoutSeconds);
}

void get(const std::string& url, HttpEventCallback callback, std::optional<double> timeoutSeconds) {
    engine::HttpRequest request;
    // The method is left at HttpRequest's default. A time-out given as 0 is passed on as 0,
    // because only an absent one is replaced.
    request.url = url;
    request.timeoutSeconds = timeoutSeconds.value_or(HTTP_GET_TIMEOUT);
    ENGINE_LOG(Debug) << "get " << url;
    tq::HTTP::client().send(std::move(request), forward(std::move(callback)));
}

void postData(std::function<void(const std::string& body)> callback, const std::string& url,
              const nlohmann::json& record) {
    tq::HTTP::post(url, tq::HTTP::Params{{"params", jsonText(record)}}, std::move(callback), {},
                   HTTP_POST_DATA_TIMEOUT);
}

HttpReply readHttpReply(std::string_view body) {
    HttpReply reply;
    const std::string text = trimmed(body);
    // Tested before parsing, because "-1" is also valid JSON and would otherwise count as Data.
    if (text == "-1") {
        reply.kind = HttpReplyKind::Unchanged;
        return reply;
    }
    nlohmann::json data = engine::readJson(text);
    if (text.empty() || data.is_discarded()) return reply;  // Ignored

    // Data is the fallback that the tests below narrow. Arrays, plain numbers and objects with
    // none of the known fields keep it.
    reply.kind = HttpReplyKind::Data;
    if (data.is_object()) {
        auto status = data.find("status");
        // A status given as text, such as "1", does not count as a status; such an object can
        // still be an Error.
        const bool numericStatus = status != data.end() && status->is_number();
        // A status of -1 or 1 wins over "error": {"status": 1, "error": "x"} is Accepted with an
        // empty text, while {"status": 0, "error": "x"} is Error with "x". A refusal without
        // "desc" has an empty text.
        if (numericStatus && *status == -1) {
            reply.kind = HttpReplyKind::Refused;
            reply.text = replyText(data.value("desc", nlohmann::json()));
        } else if (numericStatus && *status == 1) {
            reply.kind = HttpReplyKind::Accepted;
        } else if (data.contains("error")) {
            reply.kind = HttpReplyKind::Error;
            reply.text = replyText(data["error"]);
        }
    }
    // Moved last, because the status iterator and the text lookups above still read from data.
    reply.data = std::move(data);
    return reply;
}

}  // namespace utils
