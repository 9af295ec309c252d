/*
 * Crosses one fixed table of ports and paths with a table of three environments, whose hosts come
 * from Settings, to build complete endpoint URLs. The sets land in HTTP_ALL_URLS and are compared
 * by size; a selection then copies one of them into HTTP_URL_CONFIG, where httpUrl looks keys up.
 * Here only selectHttpUrls fills that second map, so it has to succeed before a lookup can find
 * anything. Both maps are globals without a lock, so loading or selecting must not overlap with
 * lookups on another thread.
 */
#include "Http_url_config.h"

#include <array>
#include <string_view>

#include "Settings.h"
#include "engine/Log.h"

std::map<std::string, HttpUrlSet> HTTP_ALL_URLS;
HttpUrlSet HTTP_URL_CONFIG;

namespace {

// Which of the operator's machines serves a row. One host setting per environment stands
// for all of the operator's machines (the ports tell the services apart); only the IP
// lookup is somebody else's service.
enum class Host { Web, Picture, Update, Payment, IpLookup };

struct Row {
    const char* key;
    Host host;
    int port;  // 0: the scheme's default
    // Starts with "/" because it is appended directly to the host or port. A path ending in "="
    // leaves its query value open, to be appended to the finished URL.
    const char* path;
};

// The array size must match the rows. Too small a number does not compile; too large a number
// leaves trailing rows with a null key, which cannot become a map key.
constexpr std::array<Row, 37> kRows = {{
    {"AVATAR_URL", Host::Picture, 9101, "/work/"},
    {"AVATAR_UPLOAD_URL", Host::Picture, 9101, "/work/upload.php"},
    {"UPDATE_URL", Host::Update, 9103, "/index.php"},
    {"ERROR_URL", Host::Payment, 9101, "/Logs/geterrlog.php"},
    {"NOTICE_URL", Host::Web, 9103, "/index.php?m=Show&a=notice"},
    {"TASK_URL", Host::Web, 9103, "/index.php?m=Show&a=renwu"},
    {"LUCKDRAW_URL", Host::Web, 9103, "/index.php?m=Show&a=choujiang"},
    {"BROADCAST_URL", Host::Web, 9103, "/index.php?m=Show&a=laba"},
    {"BLACK_LIST_URL", Host::Web, 9103, "/index.php?m=Show&a=heimingdan"},
    {"JIANGQUAN_URL", Host::Web, 9103, "/index.php?m=Show&a=jiangquan"},
    {"JIANGQUAN_DUIHUAN_URL", Host::Web, 9103, "/index.php?m=Duihuan&a=dh"},
    {"JIANGQUAN_HISTORY", Host::Web, 9103, "/index.php?m=Show&a=jiangquan_record&user_id="},
    {"GAME_CONFIG_URL", Host::Web, 9103, "/configtxt/start.txt"},
    {"BROADCAST_LOG", Host::Web, 9102, "/index.php?m=Sperk"},
    {"LOG_URL", Host::Web, 9102, "/index.php?m=Gamelog&a=record"},
    {"RAND_URL", Host::Web, 9102, "/Pay/paihang.php"},
    {"BING_PHONE_URL", Host::Web, 9102, "/Pay/sms_send.php"},
    {"FRIEND_URL", Host::Web, 9103, "/index.php?m=Show&a=friend&uid="},
    {"SEND_KEFU_URL", Host::Web, 9102, "/index.php?m=Usersperk"},
    {"KEFU_URL", Host::Web, 9102, "/index.php?m=Usersperk&a=myrecord"},
    {"IP_URL", Host::IpLookup, 0, "/service/getIpInfo.php?ip="},
    {"DIAMONDBUY_URL", Host::Web, 9103, "/index.php?m=Diamondbuy&a=buy"},
    {"JINBI_INTER_URL", Host::Web, 9103, "/index.php?m=Jinbiinter&a=record"},
    {"MYRECORD_URL", Host::Web, 9103, "/index.php?m=Jinbiinter&a=myrecord&user_id="},
    {"MY_JINBI_OFF_URL", Host::Web, 9103, "/index.php?m=Jinbioff&a=off"},
    {"JINBI_BUY_URL", Host::Web, 9103, "/index.php?m=Jinbibuy&a=buy"},
    {"BULLWHEEL_URL", Host::Web, 9103, "/index.php?m=Bullwheel"},
    {"YAOQINTMA_URL", Host::Web, 9103, "/index.php?m=Spread"},
    {"JIBIN_DH_URL", Host::Web, 9103, "/index.php?m=Jinbi&a=dh"},
    {"DIAMON_LUCKBULL_URL", Host::Web, 9103, "/index.php?m=Bullwheel&a=zuan"},
    {"BULLWHEEL_RECORD_URL", Host::Web, 9103, "/index.php?m=Show&a=lottery"},
    {"SVIP_DUIHUAN_URL", Host::Web, 9103, "/index.php?m=Duihuan&a=svip"},
    {"USER_CONFIG_URL", Host::Web, 9103, "/index.php?m=Userconfig"},
    {"LOGIN_URL", Host::Web, 9103, "/index.php?m=Userlogin"},
    {"PAYMENT_URL", Host::Payment, 9102, "/index.php?m=Pay&a=payment_api"},
    {"IOS_PAYMENT_URL", Host::Payment, 9102, "/index.php?m=Ios&a=pay"},
    {"CHANNEL_CONFIG_URL", Host::Web, 9103, "/index.php?m=Gameswitch"},
}};

struct Environment {
    const char* letter;
    const char* hostSetting;
    const char* hostDefault;
    const char* ipSetting;
    const char* ipDefault;
};

// checkHttpUrlSets names these three letters itself, so a fourth row would be loaded and
// selectable but not compared until the check knows it too.
constexpr std::array<Environment, 3> kEnvironments = {{
    {"w", "HTTP_HOST_W", "web.example.com", "IP_LOOKUP_HOST_W", "ip.example.com"},
    {"t", "HTTP_HOST_T", "web-test.example.com", "IP_LOOKUP_HOST_T", "ip.example.com"},
    {"n", "HTTP_HOST_N", "127.0.0.1", "IP_LOOKUP_HOST_N", "127.0.0.1"},
}};

// Compares the text exactly, so "W" finds nothing. The pointer leads into the constexpr table and
// stays valid for the whole run.
const Environment* environmentOf(std::string_view letter) {
    for (const Environment& e : kEnvironments)
        if (letter == e.letter) return &e;
    return nullptr;
}

// A host setting is a bare host, spoken to over http://, or an address with its scheme
// ("https://web.example.com"), so the operator's machines can be reached over TLS.
std::string baseOf(std::string host) {
    if (host.starts_with("http://") || host.starts_with("https://")) {
        while (host.ends_with("/")) host.pop_back();
        return host;
    }
    return "http://" + host;
}

// The letter must be in kEnvironments, because the result of the search is used without a null
// test.
std::string webBase(const char* letter) {
    const Environment* e = environmentOf(letter);
    return baseOf(Settings::get(e->hostSetting, e->hostDefault));
}

}  // namespace

std::string BASE_URL_PRODUCTION() { return webBase("w"); }
std::string BASE_URL_TESTING() { return webBase("t"); }
std::string BASE_URL_DEVELOPMENT() { return webBase("n"); }
std::string BASE_URL_VERIFY() { return baseOf(Settings::get("HTTP_HOST_VERIFY", "web-verify.example.com")); }

HttpUrlSet makeHttpUrlSet(const std::string& environment) {
    const Environment* e = environmentOf(environment);
    if (!e) return {};
    const std::string web = Settings::get(e->hostSetting, e->hostDefault);
    const std::string ip = Settings::get(e->ipSetting, e->ipDefault);
    HttpUrlSet set;
    for (const Row& row : kRows) {
        // Every host kind except IpLookup resolves to the same web setting. That setting must not
        // carry a port, since the row's own port is appended after it.
        std::string url = baseOf(row.host == Host::IpLookup ? ip : web);
        if (row.port != 0) url += ":" + std::to_string(row.port);
        set.emplace(row.key, url + row.path);
    }
    return set;
}

bool checkHttpUrlSets(const std::map<std::string, HttpUrlSet>& sets) {
    auto sizeOf = [&](const char* letter) -> long {
        auto it = sets.find(letter);
        // A missing set counts as -1, which keeps it distinct from a set that is present but
        // empty.
        return it == sets.end() ? -1 : static_cast<long>(it->second.size());
    };
    const long testing = sizeOf("t");
    // Only "t" needs the test for a missing set: once its size is known to be 0 or more, a -1 from
    // "w" or "n" already differs. Sizes are compared, not the keys themselves.
    if (testing < 0 || sizeOf("w") != testing || sizeOf("n") != testing) {
        ENGINE_LOG(Error) << "HTTP_ALL_URLS CONFIG ERROR";
        return false;
    }
    return true;
}

bool loadHttpUrls() {
    HTTP_ALL_URLS.clear();
    // The map stays filled even when the check then fails, which is why selectHttpUrls checks
    // again instead of relying on a non-empty map.
    for (const Environment& e : kEnvironments) HTTP_ALL_URLS[e.letter] = makeHttpUrlSet(e.letter);
    return checkHttpUrlSets(HTTP_ALL_URLS);
}

bool selectHttpUrls(const std::string& verType) {
    if (HTTP_ALL_URLS.empty() && !loadHttpUrls()) return false;
    if (!checkHttpUrlSets(HTTP_ALL_URLS)) return false;
    auto it = HTTP_ALL_URLS.find(verType.empty() ? "w" : verType);
    if (it == HTTP_ALL_URLS.end()) return false;
    // This is a copy, so reloading HTTP_ALL_URLS does not change the set in use until the next
    // selection.
    HTTP_URL_CONFIG = it->second;
    return true;
}

std::string httpUrl(const std::string& key) {
    // Uses find because operator[] would insert an empty URL for an unknown key, and later lookups
    // would then succeed without logging.
    auto it = HTTP_URL_CONFIG.find(key);
    if (it == HTTP_URL_CONFIG.end()) {
        ENGINE_LOG(Error) << "no HTTP endpoint " << key << " in the set in use";
        return {};
    }
    return it->second;
}

void resetHttpUrls() {
    HTTP_ALL_URLS.clear();
    HTTP_URL_CONFIG.clear();
}
