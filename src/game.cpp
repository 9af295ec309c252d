/*
 * Builds the global game object and settles the device's identity at start-up. Game::init places
 * the seats, reopens the stored user defaults, then works out the device id, the device details
 * and the server addresses in that order. The id and details are computed once from the Android or
 * iOS host, or from local values, and kept in the user defaults, so later starts read them back.
 * The helpers reach the store and the host through the global game, not through a passed object.
 */
#include "game.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <random>

#include <engine/Device.h>
#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Md5.h>
#include <engine/NativeHost.h>

#include "Constants.h"
#include "Http_url_config.h"
#include "const.h"

int PORT = 9001;

Game game;

// Set means a non-null node or a true flag. get_if gives null for a type the slot does not hold,
// so anything else falls through to false.
bool isSet(const PaySlot& slot) {
    if (const auto* node = std::get_if<engine::NodePtr>(&slot)) return *node != nullptr;
    if (const auto* flag = std::get_if<bool>(&slot)) return *flag;
    return false;
}

namespace {

// Seat positions for a visible design area of that size.
void placeSeats(Game& g, engine::Size visible) {
    const float width = visible.width, height = visible.height;
    const float cx = width / 2, cy = height / 2;
    // Distances from the side edges are fixed and heights are measured from the middle. At 800 by
    // 480 seat 1 is at (750, 180), seat 2 at (750, 340), seat 3 at (50, 340), seat 4 at (50, 180)
    // and seat 5 at (400, 105).
    g.playerPositions = {{1, {width - 50, cy - 60}}, {2, {width - 50, cy + 100}},
                         {3, {50, cy + 100}},        {4, {50, cy - 60}},
                         {5, {cx, 105}}};
    // There is no entry 5 here, so a lookup for that seat must not assume one.
    g.BankerPlayerPositions = {{1, {width - 50, cy + 80}}, {2, {width - 50, cy - 45}},
                               {3, {45, cy - 45}},         {4, {45, cy + 80}}};
    g.BankerPositions = g.playerPositions;
    // Replaces only seat 5 of the copied table. At 800 by 480 it moves from (400, 105) to (400,
    // 365).
    g.BankerPositions[5] = {cx, cy + height / 2 - 115};
    // These values do not depend on the screen size. The right-hand seats 1 and 2 have a negative
    // x, the left-hand seats 3 and 4 a positive one.
    g.tipsPositions = {{1, {-150, 80}}, {2, {-150, 80}}, {3, {150, 80}}, {4, {150, 80}}, {5, {230, 80}}};
}

}  // namespace

Game::Game()
    : player({{"wonCount", 0}, {"lostCount", 0}}),
      lottery({{"mybet", 0}, {"mybets", {0, 0, 0, 0, 0, 0}}}) {
    // `game` is built before the director; init places the seats on the real screen.
    placeSeats(*this, {800, 480});
    // Installed here so that a game replaced by resetGame has the hook again.
    hooks.selectHttpUrls = selectHttpUrls;
}

// Assigns in place, so the address of game stays valid, but the old store object is destroyed and
// pointers to it are not.
void resetGame() { game = Game(); }


namespace {

constexpr const char* kUserDefaultFile = "userDefault.txt";
constexpr std::size_t kDeviceIdLength = 15;

// Opened on first use, so the device functions also work before Game::init has run.
GameState& userDefault() {
    if (!game.UserDefault) {
        game.UserDefault =
            std::make_unique<GameState>(engine::FileUtils::shared().writablePath() + kUserDefaultFile);
    }
    return *game.UserDefault;
}

void store(const std::string& key, nlohmann::json value) {
    // A lost write only means the value is worked out again at the next start.
    if (!userDefault().set(key, std::move(value))) {
        ENGINE_LOG(Warn) << "user default " << key << " was not stored";
    }
}

// A value that is not a text gives "", which getDeviceId takes as nothing stored.
std::string storedText(const std::string& key) {
    const nlohmann::json value = userDefault().get(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The host's text answer of an Android Bridge query; absent when the call fails or gives
// no text.
std::optional<std::string> androidText(const std::string& method) {
    if (!game.nativeHost) return std::nullopt;
    engine::NativeResult result =
        game.nativeHost->callStaticMethod("common/Bridge", method, {}, "()Ljava/lang/String;");
    // An empty text counts as an answer here; androidValues turns it into a missing value for the
    // IMSI alone.
    if (!result.ok || !result.value.is_string()) return std::nullopt;
    return result.value.get<std::string>();
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

// The model, or the product name when the model is missing or only digits.
std::string androidModel() {
    std::optional<std::string> model = androidText("getDeviceModel");
    // any_of is false for an empty model, so that falls back to the product name just as "12345"
    // does, while "A10" is kept. The unsigned char parameter matters because isdigit is undefined
    // for negative values.
    const bool usable = model && std::any_of(model->begin(), model->end(),
                                             [](unsigned char c) { return !std::isdigit(c); });
    if (usable) return *model;
    return androidText("getDevice").value_or("");
}

struct AndroidValues {
    std::string model;
    std::optional<std::string> imsi, imei, mac;
};

AndroidValues androidValues() {
    return {androidModel(), nonEmpty(androidText("getImsi")), androidText("getImei"),
            androidText("getMacAddr")};
}

// One generator for the whole run, so successive draws continue a single sequence.
std::mt19937& randomSource() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

std::string randomText(std::size_t length) {
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The upper bound is included, hence the minus one: 62 characters give indexes 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += kChars[pick(randomSource())];
    return text;
}

// The iOS device name, or the platform's model name when the host cannot be asked.
std::string iosDeviceName() {
    if (game.nativeHost) {
        engine::NativeResult result = game.nativeHost->callStaticMethod("iOSBridge", "getDeviceName", {});
        // A successful call without a text gives an empty name; the platform's model is used only
        // when the call fails or there is no host.
        if (result.ok) return result.value.is_string() ? result.value.get<std::string>() : std::string();
    }
    return engine::Device::shared().model();
}

// The iOS key-chain id, which outlives a reinstallation of the app.
std::string keychainId() {
    if (game.nativeHost) {
        engine::NativeResult found =
            game.nativeHost->callStaticMethod("iOSBridge", "getDataInKeyChain", {{"key", "UDID_KEY"}});
        if (found.ok && found.value.is_string() && !found.value.get<std::string>().empty()) {
            return found.value.get<std::string>();
        }
    }
    // Reached when the key chain gives no usable id. The new text is returned even if it cannot be
    // saved there.
    std::string fresh = randomText(kDeviceIdLength);
    if (game.nativeHost) {
        engine::NativeResult stored = game.nativeHost->callStaticMethod(
            "iOSBridge", "setDataInKeyChain", {{"key", "UDID_KEY"}, {"value", fresh}});
        // Replaces the id that getDeviceId stored, so the next start reads this one, while
        // game.deviceId keeps its value for the current run.
        if (stored.ok) store("deviceId", fresh);
    }
    return fresh;
}

void setPlatform(DeviceInfo& info) {
    const bool ios = engine::Device::shared().isIOS();
    // Every platform other than iOS, the desktop included, is described as Android.
    info.type = ios ? "ios" : "android";
    info.platform = ios ? IOS : ANDROID;
}

}  // namespace

std::string getDeviceId() {
    std::string id = storedText("deviceId");
    if (!id.empty()) return id;

    const engine::Device& device = engine::Device::shared();
    std::string seed = device.platform();
    if (device.isAndroid()) {
        AndroidValues values = androidValues();
        // Built from device values alone, so the same answers give the same id again even after
        // the store is lost. The other branch uses time and chance, where only the stored copy
        // keeps the id stable.
        seed += values.model + values.imsi.value_or("") + values.imei.value_or("") +
                values.mac.value_or("");
    } else {
        std::uniform_int_distribution<int> number(10000, 99999);
        // The five-digit number separates devices that start within the same second.
        seed += std::to_string(static_cast<long long>(std::time(nullptr))) +
                std::to_string(number(randomSource()));
    }
    // Keeps the first 15 of the digest's 32 hexadecimal digits.
    id = engine::md5Hex(seed).substr(0, kDeviceIdLength);
    store("deviceId", id);
    return id;
}

DeviceInfo getDeviceInfo() {
    DeviceInfo info;
    setPlatform(info);
    // The stored details are returned without asking the host again. Type and platform are not
    // stored, which is why setPlatform runs before this exit.
    if (userDefault().get("deviceInfo.cached") == 1) {
        info.model = storedText("deviceInfo.model");
        info.imsi = storedText("deviceInfo.imsi");
        info.imei = storedText("deviceInfo.imei");
        info.mac = storedText("deviceInfo.mac");
        return info;
    }

    const engine::Device& device = engine::Device::shared();
    // game.deviceId is still empty when this is called before Game::init has set it.
    const std::string id = game.deviceId.empty() ? getDeviceId() : game.deviceId;
    // Only a value the host does not give at all falls back to the device id (an empty
    // IMSI counts as not given; an empty IMEI or MAC is kept).
    auto orId = [&](const std::optional<std::string>& text) { return text ? *text : id; };
    if (device.isAndroid()) {
        AndroidValues values = androidValues();
        info.model = values.model;
        info.imsi = orId(values.imsi);
        info.imei = orId(values.imei);
        info.mac = orId(values.mac);
    } else if (device.isIOS()) {
        info.model = iosDeviceName();
        info.imsi = "0000";
        info.imei = keychainId();
        info.mac = "1111";
    } else {
        info.model = "windows";
        info.imsi = id;
        info.imei = id;
        info.mac = "";
    }
    store("deviceInfo.model", info.model);
    store("deviceInfo.imsi", info.imsi);
    store("deviceInfo.imei", info.imei);
    store("deviceInfo.mac", info.mac);
    // Written last, so a start cut off between these writes does not leave a partial set marked as
    // complete.
    store("deviceInfo.cached", 1);
    return info;
}

// Has to be called on the global game: userDefault fills game.UserDefault, and the notice time
// below is read through this object's own pointer.
bool Game::init() {
    placeSeats(*this, engine::Director::instance().visibleSize());
    // Dropping the old store makes the next line open the file anew.
    UserDefault.reset();
    userDefault();
    setting = hooks.getAllSettings ? hooks.getAllSettings() : nlohmann::json::object();
    // Must come before getDeviceInfo, which uses game.deviceId in place of values the host does
    // not give.
    deviceId = getDeviceId();
    deviceInfo = getDeviceInfo();
    const nlohmann::json ts = UserDefault->get("notice.ts", 0);
    // A text, or a number with no whole-number form, counts as 0.
    noticeTs = ts.is_number() ? engine::wholeNumber(ts).value_or(0) : 0;

    const std::string environment = VerType.empty() ? "w" : VerType;
    auto hosts = CONFIG_URL.find(environment);
    // An environment missing from CONFIG_URL leaves serverHosts as it was.
    if (hosts != CONFIG_URL.end()) serverHosts = hosts->second;
    // The hook gets VerType as it is, even when empty, and its answer decides alone; the table
    // lookup counts only without a hook.
    const bool haveUrls = hooks.selectHttpUrls ? hooks.selectHttpUrls(VerType) : hosts != CONFIG_URL.end();
    if (!haveUrls) {
        ENGINE_LOG(Error) << "HTTP URL CONFIG ERROR!";
        return false;
    }
    return true;
}

