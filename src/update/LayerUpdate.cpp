/*
 * Checks for a newer full package and carries the update through to the install dialog. start()
 * sends the request, readAnswer() brings the reply into one record, and checkUpdate_() ends the
 * check, asks about the size or starts the download. The download's status arrives in
 * onApkLoadCallback_(), and failures meet in onError_(). The record is shared through
 * `game.respData`, which the dialog and the retry read later. Whether `game.currentScene` is set
 * changes the course: without it only forced updates go on, with it download results and errors
 * are ignored here.
 */
#include "update/LayerUpdate.h"

#include <cmath>
#include <cstdio>

#include <engine/Director.h>
#include <engine/Device.h>
#include <engine/Json.h>
#include <engine/Network.h>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "config.h"
#include "const.h"
#include "game.h"
#include "startupdate/DialogBack.h"
#include "startupdate/Installer.h"
#include "startupdate/SplashHooks.h"
#include "startupdate/StartupTexts.h"
#include "tq_framework/net/HTTP.h"
#include "update/LayerLoading.h"
#include "utils/Toast.h"

namespace {

// A JSON null counts as missing. The pointer leads into `record`, so it is good only while that
// object lives and the entry stays.
const nlohmann::json* member(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() || it->is_null() ? nullptr : &*it;
}

std::string text(const nlohmann::json& record, const char* key) {
    const nlohmann::json* v = member(record, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool flag(const nlohmann::json& record, const char* key) {
    const nlohmann::json* v = member(record, key);
    return v && utils::flagOn(*v);
}

long long packageSize(const nlohmann::json& answer) {
    const nlohmann::json* v = member(answer, "strong_size");
    if (!v) return LayerUpdate::DEFAULT_SIZE;
    return engine::wholeNumber(*v).value_or(LayerUpdate::DEFAULT_SIZE);
}

// The source entry stays under its old name. When it is missing or null, an existing `to` is left
// as it was.
void copyAs(nlohmann::json& info, const char* from, const char* to) {
    if (const nlohmann::json* v = member(info, from)) info[to] = *v;
}

}  // namespace

const std::shared_ptr<LayerUpdate>& LayerUpdate::shared() {
    static std::shared_ptr<LayerUpdate> instance = std::make_shared<LayerUpdate>();
    return instance;
}

// The layers are removed first, because the assignment drops the handles to them. The object is
// overwritten in place, so pointers to the shared instance still lead to it.
void LayerUpdate::reset() {
    auto& self = const_cast<std::shared_ptr<LayerUpdate>&>(shared());
    if (auto loading = self->loading()) loading->removeFromParent();
    if (auto pop = self->popview()) pop->removeFromParent();
    *self = LayerUpdate();
}

// A dialog that was taken off its parent counts as gone, even if something still holds it.
std::shared_ptr<LayerLoading> LayerUpdate::loading() const {
    auto node = LayerLoading_.lock();
    return node && node->parent() ? node : nullptr;
}

std::string LayerUpdate::sizeText(long long bytes) {
    if (bytes <= 1024) return std::to_string(bytes);
    // Rounded to two decimals and written without trailing zeros: 10M, 0.5M, 0.49M.
    const double mib = std::round(static_cast<double>(bytes) / (1024.0 * 1024.0) * 100) / 100;
    char out[32];
    std::snprintf(out, sizeof out, "%.2f", mib);
    std::string text = out;
    while (text.back() == '0') text.pop_back();
    // 10485760 bytes print as "10.00"; the zeros are stripped down to the dot and no further,
    // which protects the zero of 10, and then the dot goes.
    if (text.back() == '.') text.pop_back();
    return text + "M";
}

// A null result means there is no usable answer. A negative whole `code` rejects the reply, while
// a missing or non-numeric one does not; `info` must be an object.
nlohmann::json LayerUpdate::readAnswer(const std::string& body) {
    const nlohmann::json answer = engine::readJson(body);
    if (!answer.is_object()) return nullptr;
    if (const nlohmann::json* code = member(answer, "code")) {
        const auto n = engine::wholeNumber(*code);
        if (n && *n < 0) return nullptr;
    }
    const nlohmann::json* info = member(answer, "info");
    if (!info || !info->is_object()) return nullptr;
    nlohmann::json record = *info;
    copyAs(record, "Max_full_version", "host");
    copyAs(record, "strong_src", "hostUrl");
    copyAs(record, "hot_flag", "hotType");
    copyAs(record, "Max_hot_version", "version");
    copyAs(record, "hot_src", "hotUrl");
    if (const nlohmann::json* size = member(record, "hot_size")) {
        if (auto n = engine::wholeNumber(*size)) record["totalsize"] = *n;
    }
    if (!member(record, "strong_size")) record["strong_size"] = DEFAULT_SIZE;
    return record;
}

// Clears the old answer, so a failed check leaves no earlier record behind. `reTrytime` is not
// reset here, because onCheckUpdateFail_() restarts through this method and counts on it.
void LayerUpdate::start(engine::NodePtr /*parent*/) {
    game.respData = nlohmann::json::object();
    auto it = HTTP_URL_CONFIG.find("UPDATE_URL");
    const std::string base = it == HTTP_URL_CONFIG.end() ? std::string() : it->second;
    const std::string url = base + "?m=Version&a=ver&host=" + VERSION_HOST +
                            "&oVersion=" + std::to_string(SCRIPT_VERSION_ID) +
                            "&cVersion=" + std::to_string(SCRIPT_VERSION_ID) +
                            "&channel=" + std::to_string(GAME_CHANNEL_ID) +
                            "&platform=" + engine::Device::shared().platform();
    std::weak_ptr<LayerUpdate> weak = shared();
    tq::HTTP::get(
        url,
        [weak](const std::string& body) {
            if (auto self = weak.lock()) self->onCheckUpdateReturn_(body);
        },
        [weak] {
            if (auto self = weak.lock()) self->onCheckUpdateFail_();
        },
        CHECK_TIMEOUT);
}

void LayerUpdate::onCheckUpdateReturn_(const std::string& body) {
    nlohmann::json answer = readAnswer(body);
    if (answer.is_null()) {
        onError_(END_NO_UPDATE);
        return;
    }
    checkUpdate_(answer);
}

// The first request counts as a try: if MAX_TRIES were 3, two failures would start again and the
// third would end the check.
void LayerUpdate::onCheckUpdateFail_() {
    ++reTrytime;
    if (reTrytime < MAX_TRIES) {
        start();
        return;
    }
    onError_(END_CHECK_FAILED);
}

// The answer is stored before any test, since the dialog and a later retry read it from `game`.
// `pastSizeLimit` is true only when the player has agreed to the size; without it that agreement
// would lead to the same question again.
void LayerUpdate::checkUpdate_(const nlohmann::json& answer, bool pastSizeLimit) {
    game.respData = answer;
    const bool forced = flag(answer, "strong_flag");
    if (!game.currentScene && !forced) return onError_(END_NO_UPDATE);
    if (text(answer, "strong_src").empty()) return onError_(END_NO_UPDATE);
    const std::string host = text(answer, "host");
    if (host.empty() || VERSION_HOST >= host) return onError_(END_NO_UPDATE);
    if (!pastSizeLimit && checkDownSizeLimit_(answer)) return;

    engine::Network& network = engine::Network::shared();
    int status = network.typeCode();
    if (status <= 0) status = 1;
    auto name = NET_TYPE.find(std::to_string(status));
    // Needs an earlier type to compare with, so the first check shows no toast. `game.netType` is
    // updated only afterwards, or the change could not be seen.
    if (game.netType && *game.netType != status && name != NET_TYPE.end())
        utils::showToast(std::string(LoadingLanguage::CUR_CONNECT_TYPE) + name->second);
    game.netType = status;

    const double seconds = network.isWiFi() ? WIFI_SECONDS : MOBILE_SECONDS;
    if (forced) {
        initView();
        // The bar runs for a preset time, not by bytes received. It stops at 95, and
        // onApkLoadCallback_() sets 100 once the package is there.
        if (auto dialog = loading()) dialog->onProgress(seconds, 95);
        if (apkLoadCallBack) apkLoadCallBack(std::nullopt);
    } else {
        if (progressLoadCallBack) progressLoadCallBack();
        if (apkLoadCallBack) apkLoadCallBack(seconds);
    }
    std::weak_ptr<LayerUpdate> weak = shared();
    utils::downNowHostApk([weak](int s) {
        if (auto self = weak.lock()) self->onApkLoadCallback_(s);
    });
}

// True means a dialog has taken over and the caller must stop. With a limit of 5 MiB a 10 MiB
// package asks and a 5 MiB one does not; a missing or non-positive limit, or no `game.tipLayer`,
// lets the update go on without a question.
bool LayerUpdate::checkDownSizeLimit_(const nlohmann::json& answer) {
    const int status = engine::Network::shared().typeCode();
    auto limit = NET_UPDATE_SIZE.find(std::to_string(status));
    const long long size = packageSize(answer);
    if (limit == NET_UPDATE_SIZE.end() || limit->second <= 0 || limit->second >= size) return false;
    if (!game.tipLayer) return false;
    const std::string message =
        Language::formatText(text(answer, "Update_msg"), std::vector<std::string>{text(answer, "host"), sizeText(size)});
    std::weak_ptr<LayerUpdate> weak = shared();
    // The player has seen the size and agreed: the update goes on past this check.
    auto dialog = startupdate::DialogBack::create(
        [weak, answer] {
            if (auto self = weak.lock()) self->checkUpdate_(answer, true);
        },
        message, std::nullopt, nullptr, 0);
    game.tipLayer->addChild(dialog, SIZE_DIALOG_Z);
    return true;
}

void LayerUpdate::initView() {
    // Keeps a single dialog on screen, so callers need not check first. It may still leave none,
    // which is why they test loading() afterwards.
    if (loading() || !game.tipLayer) return;
    if (!game.respData.is_object() || game.respData.empty()) return;
    auto dialog = LayerLoading::create(false);
    // At a visible height of 960 the factor is 2, which turns the default scale of 0.8 into 1.6.
    const float scale = engine::Director::instance().visibleSize().height / 480.0f;
    dialog->inner->setScale(dialog->inner->scale() * scale);
    game.tipLayer->addChild(dialog, DIALOG_Z);
    LayerLoading_ = dialog;
}

// Status 0 is a failure; any other value counts as finished. The bar's action is cleared before
// 100 is set, or it would go on moving the bar.
void LayerUpdate::onApkLoadCallback_(int status) {
    if (game.currentScene) return;
    if (status == 0) return onError_(0);
    if (apkLoadCallBack) apkLoadCallBack(std::nullopt);
    initView();
    if (auto dialog = loading()) {
        dialog->enableInstall();
        dialog->clearProgressAction();
        dialog->setPercentage(100);
        dialog->setScaleAction();
    }
}

// Code 0 is a failed download, answered by a delayed dialog with a retry; `failedPending_` keeps
// further failures during the delay from scheduling a second one. Other codes close the dialog and
// report the end through endLoadCallBack.
void LayerUpdate::onError_(int code) {
    if (game.currentScene) return;
    if (code == 0) {
        if (failedPending_ || popview()) return;
        failedPending_ = true;
        std::weak_ptr<LayerUpdate> weak = shared();
        engine::Director::instance().scheduler().scheduleOnce(
            [weak] {
                if (auto self = weak.lock()) self->showFailedDialog_();
            },
            FAILED_DIALOG_DELAY);
        return;
    }
    if (auto dialog = loading()) dialog->removeFromParent();
    // An empty record is left empty: the flag alone would make it pass the emptiness test in
    // initView().
    if (game.respData.is_object() && !game.respData.empty()) game.respData["hot_flag"] = false;
    if (endLoadCallBack) endLoadCallBack(code);
}

// The pending mark is cleared before the early return, so a later failure can schedule the dialog
// again.
void LayerUpdate::showFailedDialog_() {
    failedPending_ = false;
    if (popview() || !game.tipLayer) return;
    std::weak_ptr<LayerUpdate> weak = shared();
    auto retry = [weak] {
        auto self = weak.lock();
        // Nothing is started while `game.inLoadApk` is set. The retry uses the record as it is
        // when the button is pressed and goes through the size check again.
        if (!self || game.inLoadApk) return;
        self->checkUpdate_(game.respData);
    };
    // Either button closes it, so each dialog gives one retry. A stray tap beside it neither
    // retries nor hides the exit choice: the dialog stays until a button is pressed.
    auto dialog = startupdate::DialogBack::create([] { endApplication(); },
                                                  std::string(LoadingLanguage::UPDATE_FAILED),
                                                  std::string(LoadingLanguage::CONTIUNUE_UPDATE), retry, 0,
                                                  std::string(LoadingLanguage::EXIT_GAME));
    dialog->ignoreOutsideTaps();
    game.tipLayer->addChild(dialog, DIALOG_Z);
    popview_ = dialog;
}
