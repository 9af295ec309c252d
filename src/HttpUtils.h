#pragma once
// The operator's HTTP API as every screen uses it: the signer, the signed POST, the plain GET
// and the unsigned JSON POST of `utils`, and the reading of replies by the operator's
// conventions.
//
// Wire form: a request's fields travel as one JSON object in the single form field "params".
// A signed request's object carries "sign": the MD5 (lower-case hex) of its name=value texts,
// sorted as whole texts in byte order, joined with "&" and followed by "&key=" and the key.
// Values enter the signature raw: no encoding, no escaping.
//
// The callbacks of post and get receive the final event of the request: a completion with
// any status (the reply conventions then apply to whatever text it carries), a transport
// failure or a time-out (tq::HTTP::eventName tells them apart). Nothing here retries,
// toasts or throws.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/HttpClient.h"

namespace utils {

inline constexpr double HTTP_POST_TIMEOUT = 6;
inline constexpr double HTTP_GET_TIMEOUT = 3;
inline constexpr double HTTP_POST_DATA_TIMEOUT = 10;

using HttpEventCallback = std::function<void(const engine::HttpResponse& event)>;

// A value as it enters a signature: a text as it is, a number in its plain decimal form
// (a whole number without a decimal point), anything else as its JSON text.
std::string signValueText(const nlohmann::json& value);

// The text that is digested: sorted name=value texts, "&key=" and the key.
std::string signingText(const nlohmann::json& record, const std::string& key);

// The signature of the record (a JSON object; anything else counts as empty) under the key;
// an absent key means SIGN_KEY. The record is not changed.
std::string genSig(const nlohmann::json& record, const std::optional<std::string>& key = {});

// Signed POST: the record gains "sign" (computed without it) and goes out as the JSON text
// of the one form field "params". Returns that JSON text: the signature, never the key.
// A record posted a second time is signed with its old "sign" among its fields, so build a
// new record for every request.
std::string post(const std::string& url, nlohmann::json& record, HttpEventCallback callback,
                 std::optional<double> timeoutSeconds = {});
std::string post(const std::string& url, nlohmann::json&& record, HttpEventCallback callback,
                 std::optional<double> timeoutSeconds = {});

// The toast of a POST that acts for the player (a purchase, an exchange, a trade) and did not
// complete: HTTP_RESULT_UNKNOWN_NOTICE when it may have reached the operator (the caller
// reads the figures again and never sends it once more by itself), else
// HTTP_CONNECT_ERROR_NOTICE.
std::string postFailureText(const engine::HttpResponse& event);

// Plain GET (the query is part of the URL); no header added, the status not looked at.
void get(const std::string& url, HttpEventCallback callback, std::optional<double> timeoutSeconds = {});

// Unsigned POST of the record as "params" through tq::HTTP::post, 10 s; the callback (may be
// empty) gets the reply text of a status 200 reply, failures call nothing.
void postData(std::function<void(const std::string& body)> callback, const std::string& url,
              const nlohmann::json& record);

// The JSON text of a record as it goes on the wire (UTF-8 as it is; invalid bytes replaced).
std::string jsonText(const nlohmann::json& record);

// What a reply of the operator's endpoints means.
enum class HttpReplyKind {
    Unchanged,  // the text "-1": nothing changed since the time stamp sent; keep the cache
    Refused,    // an object with "status" -1: `text` is its "desc", to be shown
    Accepted,   // an object with "status" 1: the other fields carry the new values
    Error,      // an object with "error": `text` is that refusal text, shown as a toast
    Data,       // any other JSON value: a plain result for the caller to read
    Ignored,    // empty or not JSON: nothing to do (a wait tip, if shown, is removed)
};

struct HttpReply {
    HttpReplyKind kind = HttpReplyKind::Ignored;
    std::string text;     // the refusal text of Refused and Error
    nlohmann::json data;  // the decoded reply (null for Unchanged and Ignored)
};

HttpReply readHttpReply(std::string_view body);

}  // namespace utils
