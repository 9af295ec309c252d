#pragma once
// The lobby's main layer (`curLayer` of `game` while the lobby runs): the player bar, the top
// and bottom buttons with their badges, the broadcast ticker, the room list with quick start
// and the online count, the entertainment sub-view, the daily chain of popups (sign-in,
// recharge promotion, notice board), four events of `Net`, and the back key.
//
// Screens and popups it opens go on `tipLayer` of `game` unless said otherwise. The full
// package's update button lives in HallUpdate; checkUpdate, addUpdateAnim and
// showUpdateDialog are its entry points here.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/EventDispatcher.h>
#include <engine/Label.h>
#include <engine/ScrollView.h>

#include "MainLayer.h"
#include "hall/BackListenerList.h"

class LayerHall : public MainLayer, public BackKeyTarget {
public:
    static constexpr int kOnlineLabelZ = 888;
    static constexpr float kOnlineLabelY = 110;
    static constexpr double kOnlineTick = 10;
    static constexpr double kOnlineReuse = 90;  // GET_ONLINE_COUNT_INTERVAL 100 less 10
    static constexpr int kSubScreenTag = 1011;
    static constexpr float kRoomItemWidth = 260, kRoomItemHeight = 237;
    static constexpr float kListY = 90, kListHeight = 300;
    static constexpr double kListWait = 10;

    // Builds the layer (the steps of the lobby's construction, in order).
    static std::shared_ptr<LayerHall> create();
    LayerHall() = default;

    // --- members other modules call -----------------------------------------------------
    void updateMyInfo(const nlohmann::json& data = nullptr, bool refresh = false) override;
    void updatePlayerNetState(int location, bool add = false) override;
    void setTaskNumString() override;
    void setFriendMsgNumString() override;
    void showBroadRecord() override;
    void showShop(const nlohmann::json& tab = nullptr) override;
    void entryTable(std::optional<int> tableLevel = std::nullopt,
                    std::optional<long long> tableId = std::nullopt) override;
    // The table entry without a lobby layer (the login back into the hundred-player room):
    // no level means the recommended one; a level the gold check blocks puts tableLevel of
    // `game` back to it and sends nothing. `parent` carries the check's dialogs.
    static void enterTable(std::optional<int> tableLevel, std::optional<long long> tableId,
                           const engine::NodePtr& parent = nullptr);
    void removeFirstNode() override;
    void addUpdateAnim() override;
    void removeBindTips() override;
    void pullBaClosed(const engine::Node& slot) override;
    // Closes the topmost lobby overlay; true when something was closed.
    bool cleanTip();
    // Saves what outlives the run, each save on its own, then ends the application.
    void beforeExit();
    // Ends the application without saving.
    void exit();
    // Does nothing: the lobby has no unread-mail badge, so a new-mail notice shows nothing here.
    void setUnreadMailNumString();
    // The next step of the daily chain (also the sign-in popup's close step).
    static void rechargeActivities();
    // One step of progress for the tasks of an attribute; a task that reaches its target turns
    // claimable (the account-binding one is done at once) with the toast "完成任务" + descr.
    void checkTaskState(int taskType);
    void checkUpdate();
    void showUpdateDialog();
    void onKeyPadClicked(engine::KeyEvent::Key key) override;

    // --- room list, quick start, online count, entertainment ------------------------------
    void addTableTypeBtns();
    void onRoomClicked_(const nlohmann::json& room, const std::shared_ptr<engine::Button>& button);
    void addQuickStartBtn(float scale);
    void queryOnline();
    void showEntertainmentView();
    void closeEntertainmentView();
    void runByDrop_(const engine::NodePtr& node);

    // --- what tests and other modules read -----------------------------------------------
    int splashIndex = 0;
    std::shared_ptr<engine::ScrollView> listView;
    std::vector<std::shared_ptr<engine::Button>> roomButtons;  // in list order
    std::shared_ptr<engine::Button> quickBtn;
    std::shared_ptr<engine::Label> onlineNumLab;
    engine::NodePtr entertainmentNode;
    std::weak_ptr<engine::Node> pullBa;
    std::weak_ptr<engine::Node> luckdraw;
    engine::NodePtr bindtips;
    engine::NodePtr notice;  // task badge
    std::shared_ptr<engine::Label> taskNumLab;
    std::shared_ptr<engine::Button> friendBtn;
    engine::NodePtr friendMsgNotice;
    std::shared_ptr<engine::Label> friMsgNumLab;
    engine::NodePtr vipicon;
    std::shared_ptr<engine::Button> playerIconBoard;
    engine::NodePtr firstNode;
    engine::NodePtr updatebtn;  // the update button (HallUpdate)
    engine::NodePtr pullbatip;
    std::vector<std::shared_ptr<engine::Button>> bottomButtons;  // shown ones, in order
    std::vector<std::shared_ptr<engine::Button>> topButtons;

    // Ends the application after beforeExit's saves (default: the director's end, then the
    // host's exit). Tests replace it.
    static std::function<void()>& exitStep();

protected:
    void onEnter() override;
    void onExit() override;

private:
    void build();
    void bindEvents();
    void resetTableFields();
    void buildView();
    void addPlayerInfo();
    void addTopButtons();
    void addBottomButtons(float scale);
    void addBadge(const std::shared_ptr<engine::Button>& button, engine::NodePtr& badge,
                  std::shared_ptr<engine::Label>& label);
    void dailyChain();
    void refreshNickname(int maxWidth, int showWidth);
    void onTaskEvent_(const nlohmann::json& data);
    void onEntryEvent_(const nlohmann::json& data);
    // The follow itself; `listFetched` once the private-table list was asked for this follow.
    void followEntry(const nlohmann::json& data, bool listFetched);
    // Fetches the private-table list from `page` on until it holds the followed table or ends.
    // A page that never answers (the server sends no callback for an empty one) lets the
    // follow go on after kListWait seconds.
    void fetchPrivateTables(const nlohmann::json& data, int page);
    void onGiftEvent_(const nlohmann::json& data);
    void onFriendMsgEvent_(const nlohmann::json& data);
    void openOnTip(const engine::NodePtr& screen, int z, std::optional<int> tag = std::nullopt);

    std::vector<engine::ListenerHandle> listeners_;
    bool roomTapLocked_ = false;
    engine::TimerHandle listWait_ = 0;  // a follow waiting for the private-table list
};
