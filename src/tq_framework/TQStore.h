#pragma once
// `TQStore`: orders through the native payment SDK of the host, and the goods list filter.
// Android reaches the SDK class CORVAT_SDK_PATH, iOS the host class "IAPManager"; other
// platforms have no SDK.

#include <optional>
#include <string>

#include <engine/NativeHost.h>
#include <nlohmann/json.hpp>

namespace tq::TQStore {

inline constexpr const char* CORVAT_SDK_PATH = "com/corvat/sdk/SDKManager";
inline constexpr const char* kIOSStoreClass = "IAPManager";
inline constexpr int SDKCOMND_TYPE_CREATEORDER = 6;
inline constexpr int SDKCOMND_TYPE_SWITCHACCOUNT = 7;
inline constexpr int SDKCOMND_TYPE_BUYGOODS = 8;
inline constexpr int SDKREQ_CODE_SUCCESS = 1;
inline constexpr int SDKREQ_CODE_CANCEL = 2;
inline constexpr int SDKREQ_CODE_FAILED = 3;

// Android: hands the player information to the SDK (setMyPlayerBean), then sends `params`
// with comndType SDKCOMND_TYPE_BUYGOODS as JSON to sendSDKComnd with `callback`; iOS: buy of
// IAPManager with {payInfo: params as JSON, callBack: callback, playerinfo}. Answers the
// order call's (ok, value); nothing on other platforms. `params` must be an object and
// `callback` given: otherwise nothing is sent (an error line, nothing answered).
std::optional<engine::NativeResult> startPayment(const std::string& playerInfoString, const nlohmann::json& params,
                                                 engine::NativeCallback callback);

// The items (a list, or the values of an object) whose `show` read as a whole number is above
// 0 and whose `game` is 0 or a comma-separated list of game ids holding the text of `gameId`,
// in the order visited.
nlohmann::json filterGoods(const nlohmann::json& gameId, const nlohmann::json& items);

}  // namespace tq::TQStore
