#pragma once
// The own info centre: a full-screen page view of three tabs (basic information, property,
// messages) that turn only through the tab column. The basic page shows the avatar, uid and
// VIP badge, the wealth strip with its pay buttons, the profile texts, the account buttons,
// the levels, the record and the highest hand. The first opening after a login asks the game
// server for the own detail record and rebuilds the pages with it.
//
// The avatar frame and the settings button beside it change the avatar: the phone's picker,
// the upload of the picked file, then 145 with the answered name and the picture reloaded
// 0.2 s later. The property page clears eggs and sells gifts through their dialogs; the
// messages page lists the newest mails; a badge beside the third tab counts the unread ones.
//
// The lobby reaches it through `updateInfo` (a rebuild); the profile editor and the property
// page through `updateMyInfo` (labels only); the phone binding through `addAccountBtn`.

#include <array>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/CheckBoxGroup.h"
#include "engine/Label.h"
#include "engine/PageView.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "user/PlayerInfoScreen.h"
#include "user/ProfileView.h"

class LayerMyInfo : public PlayerInfoScreen, public ProfileView {
public:
    static constexpr float kTabColumn = 150;
    static constexpr float kTitleBar = 65;
    static constexpr int kPopupZ = 999;
    static constexpr const char* kTitle = "个人中心";
    static constexpr const char* kVersionCaption = "当前版本:";
    static constexpr double kAvatarReloadDelay = 0.2;

    // selectIndex: the tab shown first, 1 to 3 (anything else shows the first).
    explicit LayerMyInfo(int selectIndex = 1);

    // With a record (anything but null): rebuilds the pages from the own record.
    void updateInfo(const nlohmann::json& record) override;
    void updateMyInfo() override;
    void addAccountBtn() override;

    // The avatar change: the platform's picker, whose file goes to uploadUserIcon.
    void updateIcon();
    // Keeps the file as the own picture on this device and uploads it.
    void uploadUserIcon(const std::string& path);
    // The property and messages pages of a rebuild, and the unread-mail badge refresh.
    engine::NodePtr addGiftInfo();
    engine::NodePtr addMessageInfo();
    void addUnReadMailNum();

    void onEnter() override;
    // Closes the screen; a pending avatar reload is dropped.
    void close();

    int selectIndex = 1;
    // nickname, signature, contact, address: the list the profile editor edits in place, so
    // the next editor opened while the basic page stands starts from the last texts typed.
    std::shared_ptr<std::array<std::string, 4>> accountinfo = std::make_shared<std::array<std::string, 4>>();

    const std::shared_ptr<engine::PageView>& pages() const { return pages_; }
    const std::shared_ptr<engine::CheckBoxGroup>& tabGroup() const { return tabs_; }
    // The page of tab 1..3, null before the screen is built.
    engine::NodePtr page(int position) const;
    // The text of a rewritten label by its name ("gold", "signature" ...), "" when absent.
    std::string labelText(const std::string& name) const;

private:
    void build();
    void selectTab(int position);
    void rebuildPages(const nlohmann::json* detail);
    void mergeDetail(const nlohmann::json& detail);
    engine::NodePtr buildBasicPage();
    void addAvatar(const engine::NodePtr& page, engine::Vec2 at);
    void addVipButtons(const engine::NodePtr& page, engine::Vec2 at);
    void addWealthStrip(const engine::NodePtr& page, engine::Vec2 at);
    void addProfileRows(const engine::NodePtr& page, float x, float top);
    void addLevelRows(const engine::NodePtr& page, float x, float top);
    void setVipBadge(std::int64_t vipType);
    void setGender();
    void openShop(int tab);
    void openDiamondPay();
    void openProfileEditor();
    void clearEggs();
    void sellGifts();
    void showGiftCount(int giftId);
    // Uploads the picked file; a reply that finds the screen open reloads its picture.
    static void upload(const std::string& path, std::weak_ptr<LayerMyInfo> screen);
    void reloadAvatar();
    std::shared_ptr<engine::Label> addLabel(const engine::NodePtr& parent, const std::string& name,
                                            const std::string& text, float size, engine::Vec2 at);
    void setText(const std::string& name, const std::string& text);

    std::shared_ptr<engine::PageView> pages_;
    std::shared_ptr<engine::CheckBoxGroup> tabs_;
    engine::NodePtr basic_;
    engine::NodePtr avatarFrame_;
    engine::NodePtr accountRow_;
    std::shared_ptr<engine::Sprite> avatar_;
    std::shared_ptr<engine::Sprite> vipBadge_;
    std::shared_ptr<engine::Sprite> gender_;
    engine::NodePtr property_;
    engine::NodePtr mailBadge_;
    engine::TimerHandle avatarReload_ = 0;
    std::map<std::string, std::shared_ptr<engine::Label>> labels_;
    bool built_ = false;
};
