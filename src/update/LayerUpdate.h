#pragma once
// The full-package version check, one state for the whole run (`update` of `game` once the
// lobby holds it). At the splash: GET of UPDATE_URL (3 s, up to three tries), then the
// decision on the answer; a forced update for a newer host version downloads the installer
// package behind the update dialog and never ends the check. Every other outcome ends it
// through endLoadCallBack (-1, or -2 after three failed tries).
//
//   decision      a forced update (at the splash) with a link and a newer `host` goes on;
//                 on 3G a package above 512000 bytes first asks (size-limit dialog, whose
//                 "确 定" goes on with the update)
//   ready         install button enabled and pulsing, bar at 100 %
//   failed        the update-failed dialog 0.6 s later: "退出游戏" or "继续更新" (taps
//                 outside it do nothing); each continues once, and not while a
//                 download runs
//
// The three callbacks are set by the splash, which guards them itself.

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

class LayerLoading;

class LayerUpdate {
public:
    static constexpr int END_NO_UPDATE = -1;
    static constexpr int END_CHECK_FAILED = -2;
    static constexpr int MAX_TRIES = 3;
    static constexpr double CHECK_TIMEOUT = 3;
    static constexpr long long DEFAULT_SIZE = 10485760;
    static constexpr int DIALOG_Z = 1999;
    static constexpr int SIZE_DIALOG_Z = 199;
    static constexpr double FAILED_DIALOG_DELAY = 0.6;
    static constexpr double WIFI_SECONDS = 30;
    static constexpr double MOBILE_SECONDS = 180;

    // The one state of the run.
    static const std::shared_ptr<LayerUpdate>& shared();
    static void reset();  // tests

    void start(engine::NodePtr parent = nullptr);
    // The decision on an answer (the record kept in `respData`).
    void checkUpdate_(const nlohmann::json& answer, bool pastSizeLimit = false);
    // Builds the update dialog on `tipLayer` when it is not there; nothing without an answer.
    void initView();
    // The update dialog while it is shown.
    std::shared_ptr<LayerLoading> loading() const;
    // The update-failed dialog while it is open.
    engine::NodePtr popview() const {
        auto node = popview_.lock();
        return node && node->parent() ? node : nullptr;
    }

    // The answer's info record with the derived fields, or null when the answer is refused
    // or unusable.
    static nlohmann::json readAnswer(const std::string& body);
    // Bytes in MiB rounded to two decimals and "M" (10M, 0.49M); 1024 or less without a unit.
    static std::string sizeText(long long bytes);

    int reTrytime = 0;
    std::function<void(int code)> endLoadCallBack;
    std::function<void(std::optional<double> seconds)> apkLoadCallBack;
    std::function<void()> progressLoadCallBack;

private:
    void onCheckUpdateReturn_(const std::string& body);
    void onCheckUpdateFail_();
    bool checkDownSizeLimit_(const nlohmann::json& answer);
    void onApkLoadCallback_(int status);
    void onError_(int code);
    void showFailedDialog_();

    std::weak_ptr<LayerLoading> LayerLoading_;
    std::weak_ptr<engine::Node> popview_;
    bool failedPending_ = false;
};
