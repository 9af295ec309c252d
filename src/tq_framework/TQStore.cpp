/*
 * Passes purchase orders to the host's payment SDK and picks the goods that a given game may show.
 * The two jobs share no state. startPayment() chooses the native call by platform, while
 * filterGoods() tests each item with shown(), which reads numbers and texts holding numbers alike.
 */
#include "tq_framework/TQStore.h"

#include <cmath>
#include <cstdlib>

#include <engine/Device.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "framework_extend/StringHelpers.h"
#include "framework_extend/native.h"

namespace tq::TQStore {
namespace {

using nlohmann::json;

// The text form of an id or list: texts as they are, whole numbers without a fraction.
std::optional<std::string> textOf(const json& value) {
    // Booleans, null, lists and objects have no text form; as a game id they make filterGoods()
    // return an empty list.
    if (!value.is_string() && !value.is_number()) return std::nullopt;
    return stringex::valueText(value);
}

// A number or a text holding one, rounded to a whole number.
std::optional<long long> wholeNumber(const json& value) {
    double v = 0;
    if (value.is_number()) {
        v = value.get<double>();
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        char* end = nullptr;
        v = std::strtod(text.c_str(), &end);
        // No number was read at all. Blanks after a number are skipped below, so "2 " counts as 2
        // while "2x" is refused.
        if (end == text.c_str()) return std::nullopt;
        while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
        if (*end != '\0') return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Halves round upwards: 0.5 gives 1 and 0.4 gives 0, so an item with `show` 0.5 is kept.
    return engine::wholePart(std::floor(v + 0.5));
}

// Compares whole pieces between commas: "2" is found in "1,2,3" but not in "1,12". Blanks are not
// trimmed, so "1, 2" does not hold "2". Only the exact text "0" stands for every game; in "0,5"
// the zero is an ordinary id.
bool forGame(const json& game, const std::string& id) {
    const std::optional<std::string> list = textOf(game);
    if (!list) return false;
    if (*list == "0") return true;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list->find(',', start);
        if (list->compare(start, comma == std::string::npos ? std::string::npos : comma - start, id) == 0) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

bool shown(const json& item, const std::string& id) {
    if (!item.is_object()) return false;
    // A missing or unreadable `show` hides the item, as does a missing `game`.
    const auto show = item.contains("show") ? wholeNumber(item["show"]) : std::nullopt;
    return show && *show > 0 && item.contains("game") && forGame(item["game"], id);
}

}  // namespace

std::optional<engine::NativeResult> startPayment(const std::string& playerInfoString, const json& params,
                                                 engine::NativeCallback callback) {
    if (!params.is_object() || !callback) {
        ENGINE_LOG(Error) << "TQStore: startPayment needs the order parameters and a callback";
        return std::nullopt;
    }
    const engine::Device& device = engine::Device::shared();
    if (device.isAndroid()) {
        // The player information goes out before the order, and the order is sent whatever this
        // call answers.
        native::callStaticMethod(CORVAT_SDK_PATH, "setMyPlayerBean", engine::NativeArgs{playerInfoString}, {},
                                 "(Ljava/lang/String;)V");
        // A copy keeps the caller's parameters unchanged; a comndType already in them is
        // overwritten.
        json order = params;
        order["comndType"] = SDKCOMND_TYPE_BUYGOODS;
        // The signature takes a text and an int and returns an int; the callback is passed in the
        // int's place.
        return native::callStaticMethod(CORVAT_SDK_PATH, "sendSDKComnd",
                                        engine::NativeArgs{engine::jsonText(order),
                                                           engine::NativeArg(std::move(callback))},
                                        {}, "(Ljava/lang/String;I)I");
    }
    if (!device.isIOS()) return std::nullopt;
    return native::callIOSMethod(kIOSStoreClass, "buy",
                                 {{"payInfo", engine::jsonText(params)},
                                  {"callBack", engine::NativeArg(std::move(callback))},
                                  {"playerinfo", playerInfoString}});
}

json filterGoods(const json& gameId, const json& items) {
    json kept = json::array();
    const std::optional<std::string> id = textOf(gameId);
    if (!id || !(items.is_array() || items.is_object())) return kept;
    // For an object this visits the values in the order of their keys as text, so key "10" comes
    // before "9".
    for (const auto& item : items)
        if (shown(item, *id)) kept.push_back(item);
    return kept;
}

}  // namespace tq::TQStore
