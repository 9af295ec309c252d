/*
 * Fetches the detail record of one player. reqUserDetail turns a loosely typed uid into a number,
 * refuses one out of range and stores the callback; reqUserDetailResp reads the reply, runs that
 * callback and then updates the friend held under the same uid. There is a single callback slot,
 * so a newer request replaces the one still waiting.
 */
#include "net/NetUserDetail.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "LanguageConfig.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/PlayerValues.h"
#include "utils/TableFunctions.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

std::string withoutLineBreaks(std::string text) {
    std::erase(text, '\n');
    return text;
}

// Card bytes of the best hand, packed two decimal digits per card, first card lowest.
json handCards(std::int32_t packed) {
    // For example, 381205 gives 5, 12 and 38.
    const std::int64_t n = packed;
    return json::array({n % 100, n / 100 % 100, n / 10000 % 100});
}

void toast(const char* key) { utils::showToast(std::string(Language::get(key))); }

}  // namespace

// Gives 0 for what is not a whole number and the largest 64-bit value for what is too big;
// reqUserDetail refuses both. The text "12 " gives 12, while 12.5 gives 0.
std::int64_t NetUserDetail::uidOf(const json& uid) {
    constexpr std::int64_t TOO_LARGE = std::numeric_limits<std::int64_t>::max();
    // Tested first because is_number_integer is true for unsigned values too.
    if (uid.is_number_unsigned())
        return uid.get<std::uint64_t>() > static_cast<std::uint64_t>(TOO_LARGE) ? TOO_LARGE
                                                                                 : uid.get<std::int64_t>();
    if (uid.is_number_integer()) return uid.get<std::int64_t>();
    double value = 0;
    if (uid.is_number()) {
        value = uid.get<double>();
    } else if (uid.is_string()) {
        const std::string text = uid.get<std::string>();
        const char* begin = text.c_str();
        char* end = nullptr;
        errno = 0;
        value = std::strtod(begin, &end);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        // Only a text that is wholly a number counts ("12ab" is not one).
        if (end == begin || *end != '\0' || errno == ERANGE) return 0;
    } else {
        return 0;
    }
    if (!std::isfinite(value) || value != std::floor(value)) return 0;
    // Casting a double outside the 64-bit range is undefined, so half the range is the limit.
    // Hugely negative values also give TOO_LARGE and are refused alike.
    if (value > static_cast<double>(std::numeric_limits<std::int64_t>::max()) / 2 ||
        value < static_cast<double>(std::numeric_limits<std::int64_t>::min()) / 2)
        return TOO_LARGE;  // far beyond any field
    return static_cast<std::int64_t>(value);
}

void NetUserDetail::reqUserDetail(const json& uid, UserDetailCallback callback) {
    const std::int64_t id = uidOf(uid);
    // A refusal drops the new callback without a call and leaves a waiting one in place.
    if (id < 1 || id > std::numeric_limits<std::int32_t>::max()) {
        toast("ERROR_INPURT_FORMAT");
        return;
    }
    userDetailCallback = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_USER_DETAIL, RequestBody().i32(id));
}

json NetUserDetail::readUserDetail(QXByteArray& reader) {
    json r = json::object();
    r["uid"] = reader.readUInt();
    r["gender"] = reader.readUByte();
    r["vipType"] = reader.readUByte();
    r["avatar"] = reader.readUInt();  // the number; the avatar text below replaces it
    r["level"] = reader.readUShort();
    r["vm"] = reader.readInt64();
    r["rm"] = reader.readUInt();
    r["ticket"] = reader.readUInt();
    json gift = json::array();
    for (const char* field : utils::GIFT_FIELDS) {
        r[field] = reader.readUInt();
        gift.push_back(r[field]);
    }
    r["charm"] = reader.readInt();
    r["wonCount"] = reader.readInt();
    r["lostCount"] = reader.readInt();
    r["highcards"] = handCards(reader.readInt());
    r["avatar"] = reader.readStringUShort();
    r["nickname"] = withoutLineBreaks(reader.readStringUShort());
    r["address"] = withoutLineBreaks(reader.readStringUShort());
    r["contact"] = withoutLineBreaks(reader.readStringUShort());
    r["descr"] = withoutLineBreaks(reader.readStringUShort());
    r["gift"] = std::move(gift);
    return r;
}

void NetUserDetail::reqUserDetailResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    json record = json::object();
    if (result == 1)
        record = readUserDetail(reader);
    else
        toast("NOT_THIS_PLAYERID");

    // The slot is emptied before the call, so a request made inside the callback keeps its own
    // callback.
    UserDetailCallback callback = std::move(userDetailCallback);
    userDetailCallback = nullptr;
    if (callback) callback(result, json::array({record}));

    // An empty record has to leave here, because converting its missing uid would throw. Below,
    // only friends already in friendState are updated; none is added.
    if (record.empty() || !game.friendState.is_object()) return;
    auto known = game.friendState.find(std::to_string(record["uid"].get<std::uint32_t>()));
    if (known != game.friendState.end() && known->is_object()) utils::toValueTable(*known, record);
}

void NetUserDetail::initUserDetailMsgFun() {
    userDetailCallback = nullptr;
    ::Net.addMsgFun(NET_CONFIG::MSG_RESP_USER_DETAIL, [this](QXByteArray& r) { reqUserDetailResp(r); });
}
