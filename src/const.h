#pragma once
// Built-in platform numbers, keys and ids, start-up progress values and button colours.
// The operator's keys are settings (see Settings.h) whose defaults are the operator's values;
// they are read when needed and must never be logged.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <engine/Geometry.h>

inline constexpr int SCRIPT_VERSION_ID = 1;

// Platform numbers of the device record.
inline constexpr int ANDROID = 1;
inline constexpr int IOS = 2;

std::string SECRET_SIGN();   // marker in front of encrypted stores (10 characters)
std::string SECRET_KEY();    // account-store key: a 10-digit number used as its decimal text
std::string SIGN_KEY();      // mixed into the signature of the operator's HTTP requests
std::string PAY_SIGN_KEY();  // mixed into the signature of payment requests
std::string IAP_FILE_KEY();  // key of the encrypted purchase cache (16 characters)
std::string ADD_QQ_QUN();    // join page of the players' QQ group

inline constexpr std::string_view SETTING_PREFIX = "setting.";

// Prize types of the lucky wheel.
inline constexpr int LOTTERYDRAW_GOODS_TYPE_GOLD = 1;
inline constexpr int LOTTERYDRAW_GOODS_TYPE_TELFARE = 2;
inline constexpr int LOTTERYDRAW_GOODS_TYPE_CAR = 3;
inline constexpr int LOTTERYDRAW_GOODS_TYPE_YACHT = 4;
inline constexpr int LOTTERYDRAW_GOODS_TYPE_JIANGQUAN = 5;

// Host versions, compared as text.
inline constexpr std::string_view VERSION_PAY_HOST = "1.0.9";
inline constexpr std::string_view THIRED_HOST = "1.1.2";

// iOS product ids; the remote configuration fills the list.
extern std::vector<std::string> IOS_IAP_PRODUCTS;

inline constexpr engine::Color3B BTN_YELLOW_LAB{125, 8, 8};
inline constexpr engine::Color3B BTN_BLUE_LAB{11, 30, 48};
inline constexpr engine::Color3B COLOR_GRAY{70, 70, 70};
inline constexpr engine::Color3B COLOR_GRAY2{150, 150, 150};
inline constexpr engine::Color3B COLOR_GRAY3{200, 200, 200};

inline constexpr double PROGRESS_DELTA_TIME = 2.5;
inline constexpr int PROGRESS_UPDATE = 10;
inline constexpr int PROGRESS_CONNECT_SUCCESS = 85;
inline constexpr int PROGRESS_LOGIN_SUCCESS = 95;

// Full-package download size limit by network type ("1" wifi, "2" 2G, "3" 3G, "4" 4G); only a
// limit above 0 asks the player before a larger download.
extern const std::map<std::string, long long> NET_UPDATE_SIZE;
extern const std::map<std::string, std::string> NET_TYPE;

// Restores the values that the run fills in (for tests).
void resetConst();
