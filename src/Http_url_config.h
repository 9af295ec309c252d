#pragma once
// The operator's HTTP endpoints: one set per environment letter ("w" production, "t"
// testing, "n" development) in HTTP_ALL_URLS, and the set in use in HTTP_URL_CONFIG, through
// which every HTTP call of the client finds its address by key.
//
// The hosts are deployment settings (Settings.h), one per environment: HTTP_HOST_W,
// HTTP_HOST_T, HTTP_HOST_N (and HTTP_HOST_VERIFY for the verification host, which has no
// set), plus IP_LOOKUP_HOST_W/T/N for the outside IP-to-region service. A host is spoken to
// over http:// unless its setting names the scheme ("https://web.example.com"). The development
// environment talks to 127.0.0.1 by default. Every set has the same keys; the ports and
// paths are fixed.
//
// The game server host does not belong here (CONFIG_URL, config_extend.h): pointing
// HTTP_URL_CONFIG at another environment's set leaves it alone.

#include <map>
#include <string>

using HttpUrlSet = std::map<std::string, std::string>;  // key -> complete URL text

extern std::map<std::string, HttpUrlSet> HTTP_ALL_URLS;
extern HttpUrlSet HTTP_URL_CONFIG;

// The scheme ("http://" unless the setting names one) and the web host of each environment.
std::string BASE_URL_PRODUCTION();
std::string BASE_URL_TESTING();
std::string BASE_URL_DEVELOPMENT();
std::string BASE_URL_VERIFY();

// The endpoint set of one environment, built from the current settings; empty for an
// unknown letter.
HttpUrlSet makeHttpUrlSet(const std::string& environment);

// True when "w" and "n" each have as many keys as "t"; otherwise logs
// "HTTP_ALL_URLS CONFIG ERROR" and answers false (start-up stops).
bool checkHttpUrlSets(const std::map<std::string, HttpUrlSet>& sets);

// Builds HTTP_ALL_URLS from the settings and checks it (as checkHttpUrlSets).
bool loadHttpUrls();

// Points HTTP_URL_CONFIG at the set of the environment (an empty letter means "w"), loading
// HTTP_ALL_URLS first when it is empty. False, with HTTP_URL_CONFIG unchanged, when the
// environment has no set or the sets are inconsistent. The selection hook of `game`.
bool selectHttpUrls(const std::string& verType);

// The URL of a key of the set in use; empty (with an error in the log) for a key the set
// does not have.
std::string httpUrl(const std::string& key);

// Forgets both maps (tests).
void resetHttpUrls();

// The form field of the logged-out password reset (type 5 of BING_PHONE_URL) that carries the
// SMS code the player typed.
inline constexpr const char* SMS_CODE_FIELD = "smscode";
