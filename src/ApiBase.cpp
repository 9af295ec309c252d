/*
 * Turns a JSON record into a signed form. makeApiParams supplies the key, makePostData cleans the
 * caller's record, signs it and stores the signature in it, and formatPostData serialises that
 * same record, so the digest and the form are made from the same values.
 */
#include "ApiBase.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "HttpUtils.h"
#include "const.h"
#include "engine/Json.h"
#include "engine/Md5.h"
#include "engine/UrlEncode.h"

namespace ApiBase {

std::string signingText(const nlohmann::json& params, const std::string& key) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (params.is_object()) {
        for (const auto& [name, value] : params.items()) entries.emplace_back(name, utils::signValueText(value));
    }
    // By name alone: "a" comes before "a0" whatever their values.
    std::sort(entries.begin(), entries.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    std::string text;
    for (const auto& [name, value] : entries) {
        if (!text.empty()) text += '&';
        text += name + "=" + engine::urlFormEncode(value);
    }
    // An empty record, or a value that is not an object, gives just "&key=" and the key, with the
    // leading "&".
    return text + "&key=" + key;
}

std::string makeHttpSign(const nlohmann::json& params, const std::string& key) {
    return engine::md5Hex(signingText(params, key));
}

tq::HTTP::Params formatPostData(const nlohmann::json& params) { return {{"params", utils::jsonText(params)}}; }

tq::HTTP::Params makePostData(nlohmann::json& params, const std::string& key) {
    // Replaces the caller's own value: setting params["sign"] below would throw on an array or a
    // text.
    if (!params.is_object()) params = nlohmann::json::object();
    // Signed as it will be sent: texts with bytes that are not UTF-8 go out replaced.
    params = engine::withValidText(params);
    const std::string sign = makeHttpSign(params, key);
    params["sign"] = sign;
    return formatPostData(params);
}

tq::HTTP::Params makeApiParams(nlohmann::json& params) { return makePostData(params, SIGN_KEY()); }

}  // namespace ApiBase
