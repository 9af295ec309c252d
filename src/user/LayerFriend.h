#pragma once
// The friends screen. Source 1 (the lobby) has the tabs "好友" and "劲敌"; source 2 (a
// private card table) only "好友", where online friends get "邀请" instead of "追踪". It
// requests nothing when it opens: it shows the friend records of `game` and redraws when
// `Net` announces FRIENDEVENT. Friend rows are made lazily, 6 first and then 3 at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Button.h"
#include "engine/EditBox.h"
#include "engine/EventDispatcher.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/PageView.h"
#include "engine/ScrollView.h"
#include "user/FriendsView.h"

class LayerFriend : public engine::Layer, public FriendsView {
public:
    static constexpr int kRowHeight = 80;
    static constexpr int kFirstBatch = 6;
    static constexpr int kLaterBatch = 3;
    static constexpr int kChatZ = 1999;
    static constexpr int kDialogZ = 999;
    static constexpr float kTapDistance = 5;

    enum List { kFriendRow = 1, kRivalRow = 2, kSearchRow = 3 };

    static constexpr const char* kEmptyText = "请输入想加好友的UID";
    static constexpr const char* kSelfText = "不能查找自己";
    static constexpr const char* kNoNameText = "查找不到该昵称的好友";
    static constexpr const char* kFormatText = "输入的uid格式不正确";
    static constexpr const char* kInvitedText = "好友邀请发送成功！";

    explicit LayerFriend(int source = 1);
    ~LayerFriend() override;

    int source() const { return source_; }
    // 1 friends, 2 rivals, 0 while a search result is shown.
    int selectedIndex() const { return selected_; }

    // Sorts a list in place: uid 1 first, then higher `online`, more unread lines, a higher
    // second key, and (only when the second keys are equal) a higher third key. A missing
    // value counts as 0 and ties keep their order, so the same input gives the same order.
    static void onSort(nlohmann::json& list, const std::string& second, const std::string& third = {});

    // Refreshes that friend's unread badge; nothing when it has no row yet. The node's
    // per-frame update stays callable beside it (a uid is a 64-bit integer, the frame time a
    // double).
    using engine::Layer::update;
    void update(std::int64_t uid) override;
    // Makes the friend rows made so far again, from the list as it is.
    void rebuildFriendRows() { rebuildFriends(static_cast<int>(friendOrder_.size())); }

    // Images of the screen besides the list frame's.
    static constexpr const char* kBoyMark = "texture/friend/sex_boy.png";
    static constexpr const char* kGirlMark = "texture/friend/sex_girl.png";
    static constexpr const char* kBadgeImage = "texture/friend/msg_point.png";
    static constexpr const char* kRowLine = "texture/hall/list_line.png";

    void selectTab(int index);
    // Runs a search for the text (as the button "搜索" does with the confirmed text).
    void addFriend(std::string text);
    // A touch release on a friend row that moved `distance` points vertically: a tap on the
    // row's face opens the chat; every release then runs the batch test of the lazy rows.
    void releaseFriendRow(std::int64_t uid, float distance, bool onFace = true);

    // The uids of the friend rows made so far, in list order.
    std::vector<std::int64_t> friendRowUids() const;
    // The row of that uid in the list, numbered and placed as it shows there (nullptr when
    // none).
    engine::NodePtr friendRow(std::int64_t uid);
    engine::NodePtr rivalRow(std::int64_t uid) const;
    engine::NodePtr searchRow() const { return searchRow_; }
    std::shared_ptr<engine::EditBox> searchBox() const { return searchBox_; }
    std::shared_ptr<engine::ScrollView> friendView() const { return friendView_; }
    std::shared_ptr<engine::ScrollView> rivalView() const { return rivalView_; }

private:
    void initView();
    void addTabBtns();
    void addPageView();
    void dataList(int endIndex = 0);
    // Sorts the friend list as onSort does and keeps its order and keys for moveFriends.
    void sortFriends();
    // A status notice for that friend: moves it (and the friends whose badge changed since
    // the last sort) to its place by the kept keys, and redraws only the rows whose number,
    // place or face changed. False (nothing done) when the list is no longer the one sorted.
    bool moveFriends(std::int64_t uid);
    // Notes a friend whose sort key may have changed since the last sort.
    void touch(std::int64_t uid);
    static constexpr std::size_t kMaxTouched = 64;
    // Where the sort put that friend in the whole list (nullopt when it is not in it).
    std::optional<std::size_t> placeOf(std::int64_t uid);
    void rebuildFriends(int rows);
    // What rebuildFriends(rows) shows, remaking only the rows whose record changed; false
    // (nothing done) when the list names a uid twice.
    bool refreshFriends(int rows);
    void buildRivals();
    engine::NodePtr addNodeUserInfo(const nlohmann::json& record, int code, int index);
    void addFriendMsgNum(engine::Node& row, std::int64_t uid);
    void onIconClicked_(const nlohmann::json& record, int code);
    void onFriendEvent_(const nlohmann::json& data);
    void showSearchResult(const nlohmann::json& record);
    void leaveSearch();
    void openAddFriend(const nlohmann::json& preset);
    void layoutFriendRows();
    // Numbers and places a row at `index` (1 the top); a row still shown there is hidden
    // until its own place comes into view.
    void placeFriendRow(engine::Node& row, int index);
    struct Shown;
    // A row kept for its friend: put at `index`, its badge refreshed when the count changed.
    void keepFriendRow(std::int64_t uid, engine::Node& row, Shown& shown, int index);
    void forgetFriendRow(std::int64_t uid);
    // Puts right the rows that reach into the view (and a little around it), after a notice
    // left the others' numbers and places as they were.
    void placeRowsInView();
    engine::NodePtr rowOf(std::int64_t uid) const;
    void layoutRivalRows();
    void onRowReleased(engine::Widget& sender, const engine::Touch& touch);
    bool lastRowInView() const;
    // How far the list is scrolled down from its top, in points.
    float scrolled() const;
    void scrollTo(float fromTop);
    void markTabs();

    int source_;
    int selected_ = 1;
    int nextIndex_ = 1;
    bool rivalsBuilt_ = false;
    std::optional<float> remembered_;  // scroll offset at the last release on a friend row
    std::weak_ptr<bool> alive_;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
    engine::ListenerHandle friendListener_{};
    std::shared_ptr<engine::EditBox> searchBox_;
    std::shared_ptr<engine::PageView> pages_;
    std::shared_ptr<engine::ScrollView> friendView_, rivalView_;
    std::shared_ptr<engine::TouchListener> swallow_;
    engine::NodePtr page1_, page2_, searchRow_;
    std::vector<std::shared_ptr<engine::Button>> tabs_;
    std::map<std::int64_t, engine::NodePtr> friendRows_, rivalRows_;
    // What each friend row shows: the record it was made from and its unread badge.
    struct Shown {
        nlohmann::json record;
        std::int64_t unread = 0;
    };
    std::map<std::int64_t, Shown> friendShown_;
    std::vector<std::int64_t> friendOrder_;
    // The row shown at each place (index 1 the top; nullptr where none is). A notice that
    // shifts many friends by one puts right only the rows in view: until a row comes into
    // view its number, tag and position stay those of its old place (or it is hidden, when
    // the friend now at that place showed there), so `stalePlaces_` says some may be off.
    std::vector<engine::Node*> placed_;
    bool stalePlaces_ = false;
    // The whole friend list's order and each friend's sort key as of the last sort; the
    // friends whose key may have changed since (a badge, a record redrawn); whether the
    // order is usable (false when the list named a uid twice).
    struct SortKey {
        bool keFu;
        std::int64_t online, unread, second, third;
    };
    std::vector<std::int64_t> sortedUids_;
    std::unordered_map<std::int64_t, SortKey> sortKeys_;
    // Each friend's place in sortedUids_ when last known; checked before use, since the
    // friends between two places are shifted without updating theirs.
    std::unordered_map<std::int64_t, std::size_t> placeHint_;
    std::vector<std::int64_t> touched_;
    std::vector<std::int64_t> withUnread_;  // friends whose key holds unread lines
    bool orderKnown_ = false;
};
