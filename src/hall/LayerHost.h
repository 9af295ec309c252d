#pragma once
// The new-version popup: the installed and the newest host version and an offer to update.
// "更  新" opens a stored installer of the newest version or downloads it (the install dialog
// follows the download, also after the popup closed); when the newest version is the
// installed one it deletes a leftover installer. Without the newest version name or the
// download address (a caller supplies newHost and updateHostUrl of `game`) it does nothing.

#include <functional>
#include <memory>
#include <string>

#include "dialog/PanelPopup.h"

class LayerHost : public dialog::PanelPopup {
public:
    static constexpr const char* kInstallerName = "braiskotirnel.apk";
    static constexpr int kInstallDialogDepth = 1999;

    static std::shared_ptr<LayerHost> create(std::function<void()> confirm, std::function<void()> cancel);
    LayerHost(std::function<void()> confirm, std::function<void()> cancel);

    // Where the installer is kept.
    static std::string installerPath();
    // The download address of the newest version's installer.
    static std::string downloadUrl();

    using dialog::PanelPopup::update;  // the node's frame update stays callable
    void update();
    void closePopup();

    std::shared_ptr<engine::Button> updateButton() const { return update_; }
    std::shared_ptr<engine::Button> laterButton() const { return later_; }

protected:
    void onOutsideTap() override;

private:
    void build();

    std::function<void()> confirm_, cancel_;
    std::shared_ptr<engine::Button> update_, later_;
};
