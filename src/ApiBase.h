#pragma once
// Signing of the operator's requests that sign URL-encoded values (channel switches, gold
// selling, payment orders and receipts). The signed text is the record's names in byte order,
// each as name=value with the value form-encoded, joined with "&", then "&key=" and the key;
// the signature is its MD5 in lower-case hex.
//
// This differs from genSig of HttpUtils, which sorts the whole raw name=value texts: the
// record {a: "1", a0: "2"} signs "a=1&a0=2" here and "a0=2&a=1" there. Both use the same
// value text, form encoder and digest.
//
// The body of such a request is a form with the one field "params", the JSON text of the
// record with its "sign".

#include <string>

#include <nlohmann/json.hpp>

#include "tq_framework/net/HTTP.h"

namespace ApiBase {

// The text that is digested (the key at its end: never log it).
std::string signingText(const nlohmann::json& params, const std::string& key);

// The signature of the record (a JSON object; anything else counts as empty). The record
// is not changed.
std::string makeHttpSign(const nlohmann::json& params, const std::string& key);

// The form {"params": JSON text of the record}.
tq::HTTP::Params formatPostData(const nlohmann::json& params);

// Signs the record without its "sign", stores the signature in it as "sign" and returns
// its form. A record signed twice is signed the second time with its first "sign" in it.
tq::HTTP::Params makePostData(nlohmann::json& params, const std::string& key);

// makePostData under SIGN_KEY.
tq::HTTP::Params makeApiParams(nlohmann::json& params);

}  // namespace ApiBase
