/*
 * Shows a popup with the running and the newest host version and lets the player update or put it
 * off. The update button runs the confirm callback and then update(), which closes the popup and
 * either opens an installer already on storage or downloads one in the background. A finished
 * download asks through a dialog on the tip layer before the installer opens. The later button and
 * a tap outside share one path: the cancel callback, then closing.
 */
#include "hall/LayerHost.h"

#include <tuple>
#include <algorithm>

#include <engine/FileUtils.h>
#include <engine/Log.h>

#include "LanguageConfig.h"
#include "config.h"
#include "const.h"
#include "dialog/DialogBack.h"
#include "dialog/DialogFrame.h"
#include "framework_extend/native.h"
#include "game.h"
#include "startupdate/Installer.h"
#include "utils/Toast.h"

namespace {
constexpr engine::Size kPanel{400, 250};
}  // namespace

std::shared_ptr<LayerHost> LayerHost::create(std::function<void()> confirm, std::function<void()> cancel) {
    auto popup = std::make_shared<LayerHost>(std::move(confirm), std::move(cancel));
    popup->build();
    return popup;
}

LayerHost::LayerHost(std::function<void()> confirm, std::function<void()> cancel)
    : PanelPopup(kPanel, "", 150), confirm_(std::move(confirm)), cancel_(std::move(cancel)) {}

std::string LayerHost::installerPath() { return device::ExternalStorageDirectory() + kInstallerName; }

// Dots in the version become underscores in the file name: version 1.2.3 gives
// tir_nel_client_1_2_3.apk, appended directly to updateHostUrl, which must therefore bring its own
// trailing separator.
std::string LayerHost::downloadUrl() {
    std::string version = game.newHost;
    std::replace(version.begin(), version.end(), '.', '_');
    return game.updateHostUrl + "tir_nel_client_" + version + ".apk";
}

void LayerHost::build() {
    auto inner = engine::Scale9Sprite::create(dialog::kTextBackground, {}, {370, 165});
    inner->setPosition({kPanel.width / 2, kPanel.height / 2 + 15});
    panel()->addChild(inner, 1);
    auto image = engine::Sprite::create("version.png", {160, 40});
    image->setPosition({kPanel.width / 2, kPanel.height - 10});
    panel()->addChild(image, 2);
    for (auto [text, y, name] : {std::tuple{"当前版本:" + VERSION_HOST + "-" + game.VerType, 175.0f, "current"},
                                 std::tuple{"最新版本:" + game.newHost, 145.0f, "newest"},
                                 std::tuple{std::string("发现新版本信息,建议更新游戏"), 112.0f, ""}}) {
        auto line = addLabel(text, 20, {kPanel.width / 2, y});
        line->setColor(kOnInnerBox);
        // The third line has an empty name, so it is left unnamed.
        if (*name) line->setName(name);
    }
    update_ = addButton("更  新", {kPanel.width / 2 - 95, 45}, dialog::kButtonSize, [this] {
        // Both confirm_ and update() can take the popup off its parent; the extra reference keeps
        // this object and its members valid until the handler ends.
        auto keep = shared_from_this();
        if (confirm_) confirm_();
        update();
    }, "update");
    update_->loadTextures(dialog::kOrangeButton);
    update_->setTitleColor(BTN_YELLOW_LAB);
    later_ = addButton("暂不更新", {kPanel.width / 2 + 95, 45}, dialog::kButtonSize, [this] { onOutsideTap(); },
                       "later");
    later_->setTitleColor(BTN_BLUE_LAB);
}

void LayerHost::onOutsideTap() {
    auto keep = shared_from_this();
    if (cancel_) cancel_();
    closePopup();
}

void LayerHost::update() {
    const std::string path = installerPath();
    auto& files = engine::FileUtils::shared();
    // When the newest version is already running, the installer has served its purpose and is
    // deleted. An empty newHost is excluded here and handled by the next check.
    if (!game.newHost.empty() && game.newHost == VERSION_HOST) {
        if (files.exists(path)) files.removeFile(path);
        closePopup();
        return;
    }
    // Without a version or an address no download URL can be formed, so this only logs and leaves
    // the popup open.
    if (game.newHost.empty() || game.updateHostUrl.empty()) {
        ENGINE_LOG(Warn) << "new version popup: no newest version or download address, nothing to update";
        return;
    }
    closePopup();
    if (files.exists(path)) {
        game.apkFilePath = path;
        utils::openFileByJava(path);
        game.apkFilePath.clear();
        return;
    }
    utils::showToast(std::string(Language::get("LOAD_IN_BACKGOURND")));
    // The callback may run long after the popup has closed, so it captures only the path and no
    // part of the popup.
    utils::downFileByJava(downloadUrl(), [path](int status) {
        // A status of 0 ends here without a dialog, as does a missing tip layer, which would have
        // nowhere to show it.
        if (status == 0 || !game.tipLayer) return;
        // The path stays in game.apkFilePath while the dialog waits and is cleared once confirming
        // has opened the installer.
        game.apkFilePath = path;
        game.tipLayer->addChild(DialogBack::create(
                                    [path] {
                                        utils::openFileByJava(path);
                                        game.apkFilePath.clear();
                                    },
                                    std::string(Language::get("TO_INSTALL_APK"))),
                                kInstallDialogDepth);
    });
}

void LayerHost::closePopup() {
    auto keep = shared_from_this();
    if (parent()) removeFromParent();
}
