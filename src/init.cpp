/*
 * Brings the client up and handles the answer of an external login. run walks moduleOrder, calls
 * the loader of each module that has one and stops at the first failure; after that it registers
 * the screens, fills the hooks through which lower layers open popups, tables and payment windows,
 * and settles the platform values. Those values come from one of three HostAnswers classes, chosen
 * by device, and are written to the globals and to game. The loaders, hooks, stored result and
 * login retry count share one State object, which reset returns to its defaults. The hooks read
 * game when they are called, so they follow the current layer and scene.
 */
#include "init.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <map>

#include <engine/Device.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/NativeHost.h>

#include "config.h"
#include "const.h"
#include "framework_extend/display.h"
#include "framework_extend/init.h"
#include "framework_extend/network.h"
#include "Http_url_config.h"
#include "GlobalFunction.h"
#include "JavaUtils.h"
#include "TableGlobalFun.h"
#include "WordsFilters.h"
#include "game.h"
#include "net/AppHooks.h"
#include "net/Net.h"
#include "net/TableHooks.h"
#include "MainLayer.h"
#include "broadcast/LayerBroadRecord.h"
#include "broadcast/WidgetBroadCast.h"
#include "dialog/DialogBack.h"
#include "dialog/DialogControlBack.h"
#include "dialog/LayerDialog.h"
#include "dialog/LayerVipDialog.h"
#include "dialog/NoticeBack.h"
#include "entertainment/LayerPullBa.h"
#include "hall/LayerHall.h"
#include "hall/SceneHall.h"
#include "hundredTable/SceneHundredTable.h"
#include "login/SceneLogin.h"
#include "pay/IOSPayment.h"
#include "pay/LayerPay.h"
#include "pay/LayerPaySuccess.h"
#include "table/LayerTable.h"
#include "table/SceneTable.h"
#include "table/TableControl.h"
#include "table/TableUtils.h"
#include "user/FriendChatLayer.h"
#include "user/LayerFriendRelevant.h"
#include "tq_framework/tq.h"
#include "utils/AccountHttp.h"
#include "utils/Login.h"
#include "utils/Pay.h"
#include "utils/PaymentHooks.h"
#include "utils/PopupHooks.h"
#include "utils/Toast.h"

namespace init {
namespace {

using nlohmann::json;

struct State {
    // A module with no entry here, or with an empty function, is announced and then passed over by
    // run.
    std::map<Module, Loader> loaders;
    std::function<void(std::string_view)> observer;
    // Empty until run reaches an outcome. A failure is stored as well, so "has run" and
    // "succeeded" are separate questions.
    std::optional<bool> result;
    Hooks hooks;
    // The external login's empty answers in a row, and the re-ask waiting on the clock (it
    // does nothing once this token is gone).
    int emptyThreeLoginAnswers = 0;
    std::shared_ptr<bool> threeLoginReask;
};

// The hooks that a fresh State and reset start from. The external login's optional answer is
// flattened to text here: an absent answer becomes "", which _threeLogin treats as an empty answer
// and asks again.
Hooks defaultHooks() {
    Hooks h;
    h.threeLogin = [](std::function<void(const std::string&)> callback) {
        utils::threeLogin([callback](const std::optional<std::string>& answer) {
            if (callback) callback(answer.value_or(""));
        });
    };
    h.vetifyPlatformUid = [](const json& record, std::function<void(int)> done) {
        utils::vetifyPlatformUid(record, std::move(done));
    };
    h.reportError = [](const std::string& message) { ENGINE_LOG(Error) << "start-up failed: " << message; };
    return h;
}

// Loaders for the modules that have work to do at load. The order of this table means nothing,
// since moduleOrder decides the sequence. Of these loaders only the one for HttpUrlConfig can
// fail, and it fills in the error text that run reports.
std::map<Module, Loader> builtInLoaders() {
    return {
        {Module::FrameworkExtend,
         [](std::string&) {
             // The installer is set before init so that it is already in place when the extension
             // layer starts.
             framework_extend::setInstaller(framework_extend::StartupStep::NetworkHelpers, network::install);
             framework_extend::init();
             return true;
         }},
        {Module::TqFramework,
         [](std::string&) {
             tq::load();
             return true;
         }},
        {Module::GlobalFunction,
         [](std::string&) {
             GlobalFunction::start();
             return true;
         }},
        {Module::JavaUtils,
         [](std::string&) {
             utils::installPurchaseEntry();
             return true;
         }},
        {Module::HttpUrlConfig,
         [](std::string& error) {
             if (loadHttpUrls()) return true;
             error = "HTTP_ALL_URLS CONFIG ERROR";
             return false;
         }},
        {Module::Net,
         [](std::string&) {
             Net.create();
             return true;
         }},
        {Module::WordsFilters,
         [](std::string&) {
             // A list that cannot be read leaves the filter empty; chat still works.
             WordsFilters::load();
             return true;
         }},
    };
}

// Built on first use, so callers need not care about the initialisation order of globals. The
// braces fill the first four members in declaration order; the retry members after them keep their
// own initialisers, so a new member must not be put among the first four without changing this
// line.
State& state() {
    static State s{builtInLoaders(), nullptr, std::nullopt, defaultHooks()};
    return s;
}

// Logs the step and passes it to the observer if one is set. run calls this before the module's
// loader, so the last step told is the one that failed.
void tell(std::string_view step) {
    ENGINE_LOG(Debug) << "start-up: " << step;
    if (state().observer) state().observer(step);
}

// A host's answer as a number: a number, or a text that is one. Absent otherwise.
std::optional<double> numberOf(const json& value) {
    // Booleans, null, lists and maps are neither number nor string and fall through to absent.
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.empty()) return std::nullopt;
        try {
            std::size_t used = 0;
            double n = std::stod(text, &used);
            // The whole text must be used up: "12" gives 12, while "12a" stops after two of three
            // characters and counts as absent. Text that is no number, or is out of range, makes
            // stod throw, which also ends as absent.
            if (used == text.size()) return n;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// A text the host gave; an empty text counts as absent.
std::optional<std::string> textOf(const engine::NativeResult& result) {
    if (!result.ok || !result.value.is_string()) return std::nullopt;
    std::string text = result.value.get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

// The channel rule of the Android host: its answer raised to at least 1, a failed call
// counting as 0, and 4 for a call that succeeds without a value.
int hostChannel(const engine::NativeResult& result) {
    // Examples: a failed call gives 1, an answer of 0 is raised to 1, "12" gives 12, and a
    // successful call that returns null or "abc" gives 4.
    if (!result.ok) return 1;
    std::optional<double> n = numberOf(result.value);
    if (!n) return 4;
    // A number past the int range counts as no value.
    const std::optional<int> whole = engine::narrowed<int>(engine::wholePart(*n));
    if (!whole) return 4;
    return std::max(1, *whole);
}

// Stands in for the answer when there is no host, so a null host follows the same path as a call
// that failed.
engine::NativeResult failed() { return {false, nullptr}; }

// --- the three hosts' answers ---

struct HostAnswers {
    // platformValues deletes the Android and desktop variants through this base, which needs the
    // destructor to be virtual.
    virtual ~HostAnswers() = default;
    virtual engine::NativeResult channel() = 0;
    virtual engine::NativeResult version() = 0;
    virtual engine::NativeResult info(const std::string& key) = 0;
};

// Asks the Java side through static methods of common/Bridge. The last argument is the JNI
// signature and must match the Java method exactly: "()I" returns an int, the others a String. The
// host pointer is borrowed, not owned.
struct AndroidAnswers final : HostAnswers {
    explicit AndroidAnswers(engine::NativeHost* h) : host(h) {}
    engine::NativeResult channel() override {
        return host ? host->callStaticMethod("common/Bridge", "getChannelId", {}, "()I") : failed();
    }
    engine::NativeResult version() override {
        return host ? host->callStaticMethod("common/Bridge", "getVersionName", {}, "()Ljava/lang/String;")
                    : failed();
    }
    engine::NativeResult info(const std::string& key) override {
        return host ? host->callStaticMethod("common/Bridge", "getMetaData", {key},
                                             "(Ljava/lang/String;)Ljava/lang/String;")
                    : failed();
    }
    engine::NativeHost* host;
};

// Channel, version and settings all go through one native call, getNativeInfo, and differ only in
// the key passed to it.
struct IosAnswers final : HostAnswers {
    explicit IosAnswers(engine::NativeHost* h) : host(h) {}
    engine::NativeResult channel() override { return info("ChannelID"); }
    engine::NativeResult version() override { return info("CFBundleShortVersionString"); }
    engine::NativeResult info(const std::string& key) override {
        return host ? host->callStaticMethod("iOSBridge", "getNativeInfo", {{"key", key}}) : failed();
    }
    engine::NativeHost* host;
};

// The desktop build reads its channel, version and environment from the desktop host's
// information (host.json) the way the Android host gives them.
struct DesktopAnswers final : HostAnswers {
    // The cast gives null for a null host and for a host of another kind; every question is then
    // answered as failed.
    explicit DesktopAnswers(engine::NativeHost* h) : host(dynamic_cast<engine::DesktopNativeHost*>(h)) {}
    engine::NativeResult channel() override { return member("channelId"); }
    engine::NativeResult version() override { return member("versionName"); }
    engine::NativeResult info(const std::string& key) override {
        if (!host) return failed();
        // value returns a copy, and binding it to a const reference keeps that copy alive to the
        // end of the function. A missing "metaData" becomes an empty map.
        const json& meta = host->hostInfo().value("metaData", json::object());
        // A missing key is a successful call without a value, not a failure. textOf turns it into
        // absent, so the caller's default applies.
        if (!meta.is_object() || !meta.contains(key)) return {true, nullptr};
        return {true, meta[key]};
    }
    // A missing member also succeeds with null, and the channel rule tells the two cases apart:
    // host information without "channelId" gives channel 4, no desktop host at all gives channel
    // 1.
    engine::NativeResult member(const char* name) {
        if (!host) return failed();
        const json& info = host->hostInfo();
        return {true, info.contains(name) ? info[name] : json()};
    }
    engine::DesktopNativeHost* host;
};

// --- what the screens show for the layers below them ---------------------------------------

void installPopups() {
    utils::PopupHooks& h = utils::popupHooks();
    h.question = [](utils::PopupStep step1, const std::string& text, utils::OptionalText label2,
                    utils::PopupStep step2, std::optional<int> closeRule, utils::OptionalText label1,
                    utils::PopupStep step3) -> engine::NodePtr {
        return DialogBack::create(std::move(step1), text, std::move(label2), std::move(step2), closeRule,
                                  std::move(label1), std::move(step3));
    };
    h.goThere = [](engine::NodePtr parent, const std::string& text, utils::PopupStep step, utils::PopupStep cancel,
                   int tag) -> engine::NodePtr {
        return LayerDialog::create(std::move(parent), text, LayerDialog::kGoThere, std::move(step), std::move(cancel),
                                   tag);
    };
    h.confirm = [](engine::NodePtr parent, const std::string& text, utils::PopupStep step, utils::PopupStep cancel,
                   int tag) -> engine::NodePtr {
        return LayerDialog::create(std::move(parent), text, LayerDialog::kConfirm, std::move(step), std::move(cancel),
                                   tag);
    };
    h.orderNotice = [](utils::PopupStep ok, const std::string& text, utils::PopupStep cancel) -> engine::NodePtr {
        return DialogControlBack::create(std::move(ok), text, 0, std::move(cancel));
    };
    h.notice = [](utils::PopupStep step1, const std::string& text, std::optional<int> closeRule,
                  utils::OptionalText label2, utils::PopupStep step2, utils::OptionalText label1,
                  utils::OptionalText text2, utils::OptionalText text3) -> engine::NodePtr {
        return NoticeBack::create(std::move(step1), text, closeRule, std::move(label2), std::move(step2),
                                  std::move(label1), std::move(text2), std::move(text3));
    };
    h.vipNotice = [](const std::string& text) -> engine::NodePtr { return LayerVipDialog::create(text); };
    // game.tipLayer is read when the hook fires, not when it is installed, so the message goes to
    // the layer of that moment.
    h.lessToContinue = [] { TableGlobalFun::showLessToContinue(game.tipLayer); };
    h.friendRequest = [](utils::PopupStep left, utils::PopupStep right, const std::string& leftText,
                         const std::string& rightText, const std::string& text) -> engine::NodePtr {
        return LayerFriendRelevant::create(std::move(left), std::move(right), leftText, rightText, text);
    };
}

void tellRecordDialog() {
    // The cast gives null when no popup is open or when the open one is another dialog, and then
    // nothing is refreshed.
    if (auto dialog = std::dynamic_pointer_cast<LayerBroadRecord>(game.onPopup)) dialog->updateRecord();
}

// The slot machine's ticker while the slot machine is open in the lobby; the lucky wheel sits
// under the same tag without a ticker.
WidgetBroadCastPtr slotMachineTicker() {
    if (!game.tipLayer) return nullptr;
    // The cast is what tells the two apart: a wheel found under the tag gives null, and
    // showBroadcast falls back to the lobby's ticker.
    auto slot = std::dynamic_pointer_cast<LayerPullBa>(game.tipLayer->getChildByTag(LayerPullBa::TAG_SLOT_MACHINE));
    return slot ? slot->pullBaBroad : nullptr;
}

// Routes one record by the name of the running scene. In the lobby an open slot machine takes the
// record alone, without refreshing the record dialog; otherwise the lobby ticker shows it and the
// dialog is refreshed. At a card table the table's ticker does the same. In other scenes, or when
// the scene's ticker is absent, the record is not shown.
void showBroadcast(const GlobalFunction::Record& record) {
    auto scene = engine::Director::instance().runningScene();
    const std::string name = scene ? scene->name() : std::string();
    if (name == SceneHall::kName) {
        auto lobbyTicker = game.curLayer ? std::dynamic_pointer_cast<WidgetBroadCast>(game.curLayer->widgetBroad) : nullptr;
        if (!lobbyTicker) return;
        if (auto slotTicker = slotMachineTicker()) {
            slotTicker->update(record);
            return;
        }
        lobbyTicker->update(record);
        tellRecordDialog();
    } else if (name == SceneTable::kName) {
        auto tableTicker = std::dynamic_pointer_cast<WidgetBroadCast>(game.tableBroad);
        if (!tableTicker) return;
        tableTicker->update(record);
        tellRecordDialog();
    }
}

// Points the table hooks at TableControl, so the network layer can drive the round without naming
// the table screen.
void installCardTable() {
    TableScreenHooks& h = tableScreenHooks();
    h.onGameStart = TableControl::onGameStart;
    h.onGameEnd = TableControl::onGameEnd;
    h.onFollowVm = TableControl::onFollowVm;
    h.onAddVm = TableControl::onAddVm;
    h.onGiveUp = TableControl::onGiveUp;
    h.onCompareCard = TableControl::onCompareCard;
    h.onSeeCard = TableControl::onSeeCard;
    h.onAllIn = TableControl::onAllIn;
    h.notifyChips = TableControl::notifyChips;
    h.onReady = TableControl::onReady;
    h.onEntry = TableControl::onEntry;
    h.onKick = TableControl::onKick;
    h.onUpdatePlayer = TableControl::onUpdatePlayer;
    h.onSendExpression = TableControl::onSendExpression;
    h.onLeave = TableControl::onLeave;
    h.reverseOperate = TableControl::reverseOperate;
    h.updatePlayerNetState = [](MainLayer& layer, int location, bool add) {
        TableUtils::updatePlayerNetState(layer, location, add);
    };
    // Null whenever the current layer is not a LayerTable, so callers must check. The pointer is
    // borrowed from game.curLayer and should not be kept across a scene change.
    h.cardTable = []() -> MainLayer* { return dynamic_cast<LayerTable*>(game.curLayer.get()); };
    h.restoreStakeStep = [](MainLayer& layer) {
        auto* table = dynamic_cast<LayerTable*>(&layer);
        // Copies the remembered index back only when there is one; a layer of another type, or a
        // table with nothing remembered, stays as it is.
        if (table && table->lastVmIndex) table->curVmIndex = *table->lastVmIndex;
    };
    h.onSendChat = TableControl::onSendChat;
}

void installPayment() {
    utils::PaymentHooks& h = utils::paymentHooks();
    // args is moved in either branch, which is fine because just one of the two returns is
    // reached.
    h.openWindow = [](PayWindowArgs args, bool singleGoods) -> engine::NodePtr {
        if (singleGoods) return LayerPay2::create(std::move(args));
        return LayerPay::create(std::move(args));
    };
    h.hostAnswered = [](const engine::NodePtr& window) {
        // A null window, or one that is not a LayerPay, ignores the host's answer.
        if (auto pay = std::dynamic_pointer_cast<LayerPay>(window)) pay->hostAnswered();
    };
    h.loadProducts = [] { IOSPayment::loadProducts(); };
    h.startIosPayment = [](const json& order) { IOSPayment::startPayment(order); };
    h.showPayNotice = [](const std::string& content, int type) { LayerPaySuccess::show(content, type); };
}

// The screens that switchScene reaches by module name.
void registerScreens() {
    SceneLogin::registerModule();
    SceneHall::registerModule();
    SceneTable::registerModule();
    SceneHundredTable::registerModule();
}

}  // namespace

// Built once and returned by reference. run visits exactly these entries, so a loader set for a
// module that is not listed would not be called. The names also serve as observer steps and as the
// prefix of the error report.
const std::vector<ModuleInfo>& moduleOrder() {
    static const std::vector<ModuleInfo> order = {
        {Module::EngineFramework, "engine framework"},
        {Module::FrameworkExtend, "framework_extend"},
        {Module::IAPStore, "in-app purchase store"},
        {Module::TqFramework, "tq"},
        {Module::Const, "const"},
        {Module::Constants, "Constants"},
        {Module::NetConfig, "NetConfig"},
        {Module::Utils, "utils"},
        {Module::Game, "game"},
        {Module::Net, "Net"},
        {Module::GlobalFunction, "GlobalFunction"},
        {Module::JavaUtils, "JavaUtils"},
        {Module::ConfigExtend, "config_extend"},
        {Module::HttpUtils, "HttpUtils"},
        {Module::HttpUrlConfig, "Http_url_config"},
        {Module::Tag, "Tag"},
        {Module::LanguageConfig, "LanguageConfig"},
        {Module::Lib, "lib"},
        {Module::WordsFilters, "wordsFilters"},
    };
    return order;
}

// Takes effect only before run: once a result is stored, run returns it without looking at the
// loaders again until reset.
void setLoader(Module module, Loader loader) { state().loaders[module] = std::move(loader); }

void setStepObserver(std::function<void(std::string_view)> observer) { state().observer = std::move(observer); }

// Gives the live object, so a replaced hook is used from the next call on. The members are called
// without a check for empty, so each must hold a callable.
Hooks& hooks() { return state().hooks; }

// True after a failed start-up as well, and still false while the loaders are running.
bool hasRun() { return state().result.has_value(); }

bool run(engine::NativeHost* host) {
    State& s = state();
    // Answering from the stored result keeps loaders with side effects, such as the creation of
    // Net, from running twice.
    if (s.result) return *s.result;
    for (const ModuleInfo& info : moduleOrder()) {
        tell(info.name);
        auto it = s.loaders.find(info.module);
        if (it == s.loaders.end() || !it->second) continue;
        std::string error;
        if (!it->second(error)) {
            // Joins module name and reason, for example "Http_url_config: HTTP_ALL_URLS CONFIG
            // ERROR". A loader that gives no reason is reported as "failed to load".
            s.hooks.reportError(std::string(info.name) + ": " + (error.empty() ? "failed to load" : error));
            // Storing the failure means a later call returns false without a retry. Screens, hooks
            // and platform rules are left out, since this return comes before them.
            s.result = false;
            return false;
        }
    }
    registerScreens();
    installScreenHooks();
    tell("platform rules");
    applyPlatformRules(host);
    s.result = true;
    return true;
}

// Only assigns to the shared hook objects, so running it again replaces the same entries and adds
// nothing twice.
void installScreenHooks() {
    installPopups();
    GlobalFunction::hooks().show = showBroadcast;
    installCardTable();
    installPayment();
    AppHooks& app = appHooks();
    app.login = [] { utils::login(); };
    app.posToLocation = [](int seat) { return TableGlobalFun::posToLocation(static_cast<double>(seat)); };
    app.enterTable = [](int level) { LayerHall::enterTable(level, std::nullopt); };
    app.openChatUid = []() -> std::optional<std::int64_t> {
        // The layer may still be held after it has left the screen, so the chat counts as open
        // only while it is running.
        auto screen = std::dynamic_pointer_cast<FriendChatLayer>(game.FriendChatLayer);
        if (!screen || !screen->isRunning()) return std::nullopt;
        return screen->uid();
    };
}

// The first differing character decides, and a longer text wins over its own prefix: "1.2.1" is
// above "1.2", equal texts are not above each other, and "1.10" is below "1.9" because '1' sorts
// before '9'.
bool versionAbove(std::string_view version, std::string_view than) { return version > than; }

// Works the values out without writing any global; applyPlatformRules does that. versionHost is
// the fallback on every platform, channelId only on iOS, because elsewhere hostChannel supplies
// its own defaults.
PlatformValues platformValues(engine::NativeHost* host, int channelId, const std::string& versionHost) {
    const engine::Device& device = engine::Device::shared();
    PlatformValues v;
    v.versionHost = versionHost;

    if (device.isIOS()) {
        IosAnswers ask(host);
        const engine::NativeResult channel = ask.channel();
        std::optional<double> n = channel.ok ? numberOf(channel.value) : std::nullopt;
        // Rounds to the nearest whole number, so "2.6" gives channel 3. A value outside the int
        // range becomes absent.
        const std::optional<int> rounded = n ? engine::narrowed<int>(engine::wholePart(std::round(*n))) : std::nullopt;
        // Zero, negative and absent answers fall back to the channel passed in, itself raised to
        // at least 1.
        v.channelId = rounded && *rounded > 0 ? *rounded : std::max(1, channelId);
        if (auto version = textOf(ask.version())) v.versionHost = *version;
        v.verType = textOf(ask.info("VerType")).value_or("t");
        char line[256];
        // snprintf cuts the line to the buffer, so a long host version shortens the log text but
        // not the stored values.
        std::snprintf(line, sizeof line, "ios envirment info: %s %d %s", v.versionHost.c_str(), v.channelId,
                      v.verType.c_str());
        ENGINE_LOG(Info) << line;
        return v;
    }

    const bool android = device.isAndroid();
    std::unique_ptr<HostAnswers> ask;
    if (android)
        ask = std::make_unique<AndroidAnswers>(host);
    else
        ask = std::make_unique<DesktopAnswers>(host);
    // From here Android and desktop share one path through the base class; only the source of the
    // answers and a few defaults differ.
    v.channelId = hostChannel(ask->channel());
    if (auto version = textOf(ask->version())) v.versionHost = *version;
    v.verType = textOf(ask->info("VerType")).value_or(android ? "t" : "n");
    if (!android) {
        v.thirdLoginUrl = "anywhere";
    } else if (versionAbove(v.versionHost, THIRED_HOST)) {
        v.loginThird = textOf(ask->info("LoginThird")).value_or("f");
        v.payThird = textOf(ask->info("PayThird")).value_or("f");
        v.thirdLoginUrl = textOf(ask->info("ThirdLoginUrl")).value_or("");
    }
    return v;
}

void applyPlatformRules(engine::NativeHost* host) {
    // Must come before the assignments below, because the current globals are its fallbacks. A
    // second call therefore falls back to what the first one settled.
    const PlatformValues v = platformValues(host, GAME_CHANNEL_ID, VERSION_HOST);
    PORT = 9001;
    GAME_CHANNEL_ID = v.channelId;
    VERSION_HOST = v.versionHost;
    game.VerType = v.verType;
    game.LoginThird = v.loginThird;
    game.PayThird = v.payThird;
    game.ThirdLoginUrl = v.thirdLoginUrl;
}

namespace {

// An empty answer asks the host again a while later, kThreeLoginAttempts asks in all; the
// host off Android answers at once, so asking again at once would never end.
void askAgainAfterEmptyAnswer() {
    State& s = state();
    if (s.threeLoginReask) return;  // one re-ask is already waiting
    // With five attempts, the first four empty answers each schedule a new ask and the fifth ends
    // the attempt. The count goes back to 0 there, so the next login gets all five again.
    if (++s.emptyThreeLoginAnswers >= kThreeLoginAttempts) {
        ENGINE_LOG(Warn) << "external login: no account after " << s.emptyThreeLoginAnswers << " asks";
        s.emptyThreeLoginAnswers = 0;
        utils::showToast(kThreeLoginFailedText);
        return;
    }
    // State keeps the only lasting reference to the token, and the scheduled call holds a weak
    // one. Clearing threeLoginReask is thus enough to cancel the call: it still fires, finds the
    // token expired and returns.
    auto token = std::make_shared<bool>(true);
    s.threeLoginReask = token;
    engine::Director::instance().scheduler().scheduleOnce(
        [weak = std::weak_ptr<bool>(token)] {
            if (weak.expired()) return;
            // Cleared before asking, because a host that answers at once re-enters this function
            // inside the next call; with the token still set, that empty answer would be dropped
            // and the retries would stop.
            state().threeLoginReask.reset();
            state().hooks.threeLogin(_threeLogin);
        },
        kThreeLoginRetryDelay);
}

}  // namespace

void _threeLogin(const std::string& ret) {
    if (ret.empty()) {
        askAgainAfterEmptyAnswer();
        return;
    }
    // An account has arrived, so the count restarts and a re-ask still waiting is cancelled;
    // otherwise it would open the external login again after this one.
    state().emptyThreeLoginAnswers = 0;
    state().threeLoginReask.reset();
    const json record = engine::readJson(ret);
    // Without "externid" there is nothing to check, and the attempt ends here without changing
    // game.
    if (!record.is_object() || !record.contains("externid")) return;
    game.THREELOGIN = true;
    // Stored before the check starts, because the completion below reads game.thirdId and may be
    // called at once.
    game.thirdId = record["externid"];
    game.checkThirdId = record["externid"];
    state().hooks.vetifyPlatformUid(record, [](int result) {
        // The id is kept as JSON and may be a number or a text, so both forms of zero are tested
        // as "no account".
        if (result == -1 || game.thirdId == 0 || game.thirdId == "0") {
            utils::showToast(kThreeLoginFailedText);
            return;
        }
        Net.dispatchEvent(NetConnection::LOGIN_EVENT,
                          {{"percent", PROGRESS_CONNECT_SUCCESS}, {"name", "PROGRESS_CONNECT_SUCCESS"}});
        Net.belogin = false;
        game.switchAccount = false;
        // With a connection already up, the login is sent over it now and belogin is set again;
        // without one, only the connection is started here.
        if (Net.isConnect) {
            game.currentScene = 0;
            Net.belogin = true;
            Net.hooks.login();
        } else {
            Net.startNetConnect();
        }
    });
}

// Restores this module's own state only. Registered screens, hooks installed in other modules and
// the values written to game and the globals stay as they are.
void reset() {
    State& s = state();
    s.loaders = builtInLoaders();
    s.observer = nullptr;
    s.result.reset();
    s.hooks = defaultHooks();
    s.emptyThreeLoginAnswers = 0;
    s.threeLoginReask.reset();
}

}  // namespace init
