#pragma once
// Friends, rivals and invitations: the friend list with each friend's online state, table and
// waiting messages, live status changes, the rival list, friend requests (plain or with a gift
// pack) and their answers, removal from either side, and invitations to a friend's private
// table. The records live in `game` (friendState by uid, friendList in screen order, enemyList);
// the screens hear of changes through FRIENDEVENT, FRIENDMSGEVENT and ENTRYEVENT of `Net`.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.
//
// friendState and friendList hold the same records: whenever a handler changes a friend's
// record it writes it to both, so a row of the list always shows what the map holds.
//
// Every request checks its values against their wire fields before anything else changes: a
// value that does not fit is refused (logged, nothing sent, no slot or mark touched).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libs/QXByteArray.h"

class NetFriend {
public:
    using EnemyListCallback = std::function<void(const nlohmann::json& list)>;
    using AddFriendCallback = std::function<void(int result)>;
    using InviteCallback = std::function<void()>;

    static constexpr std::size_t MAX_ENEMIES = 10;
    static constexpr int DIALOG_DEPTH = 1999;  // request and invitation dialogs on tipLayer
    static constexpr double LIST_WAIT_TIME = 1.0;  // the wait tip while the friends screen waits
    static constexpr int PLAIN_REQUEST = 1;  // kind of reqAddFriend; 0 comes with a gift pack

    static constexpr const char* ALREADY_FRIENDS_TEXT = "你们已经是好友了";
    static constexpr const char* ADD_SELF_TEXT = "不能添加自己为好友";
    static constexpr const char* ADD_FAILED_TEXT = "添加好友失败, 请重试";
    static constexpr const char* DELETE_OK_TEXT = "删除好友成功";
    static constexpr const char* DELETE_FAILED_TEXT = "删除好友失败, 请重试";
    static constexpr const char* INVITE_OK_TEXT = "邀请好友成功";
    static constexpr const char* INVITE_FAILED_TEXT = "邀请好友失败";

    // --- requests ---
    // 594, empty. With the friends screen open on the running main layer, the wait tip shows
    // (empty text) for at most LIST_WAIT_TIME.
    void reqFriendList();
    // 260, empty; the same wait tip rule. The callback replaces any still waiting.
    void reqEnemyList(EnemyListCallback callback);
    // 146: u8 kind, i32 uid, i32 giftId, u8 giftCount. Nothing is sent to a friend already in
    // friendList or to oneself (a toast says why). The callback replaces any still waiting and
    // runs with the result only on success.
    void reqAddFriend(std::int64_t uid, int kind = PLAIN_REQUEST, std::int64_t giftId = 1, int giftCount = 0,
                      AddFriendCallback callback = nullptr);
    // 149: u8 agree (1 accepts, 0 refuses), i32 uid.
    void reqAnswerFriend(std::int64_t uid, int agree);
    // 147: i32 uid; the uid is remembered in deletedId for the reply.
    void reqDeleteFriend(std::int64_t uid);
    // 261: i32 uid. The callback replaces any still waiting and runs after every reply.
    void reqInviteFriend(std::int64_t uid, InviteCallback callback);

    // --- replies and notices ---
    void getOnlineFriendListResp(QXByteArray& reader);  // 592
    void notifyFriendStatus(QXByteArray& reader);       // 593
    void getEnemyListResp(QXByteArray& reader);         // 24722
    void addFriendResp(QXByteArray& reader);            // 24706
    void receivedAddFriend(QXByteArray& reader);        // 805
    void answerFriendResp(QXByteArray& reader);         // 808
    void notifyFriendInfo(QXByteArray& reader);         // 809
    void deleteFriendResp(QXByteArray& reader);         // 24707
    void notifyDeleteFriend(QXByteArray& reader);       // 806
    void inviteFriendResp(QXByteArray& reader);         // 24723
    void notifyInviteFriendResp(QXByteArray& reader);   // 817
    // The older full friend list (24708): no handler is entered for it; kept as the reader of
    // that reply.
    void getFriendListResp(QXByteArray& reader);

    // A full friend record; with counters it starts with an ignored i32 and ends with msgCount.
    static nlohmann::json readFriendRecord(QXByteArray& reader, bool withCounters);
    // The room level of a table: the first decimal digit of its id, 0 for table 0.
    static int roomIdOf(std::int64_t tableId);

    // A new friend's record replaces the one in friendState and joins friendList (in place of
    // a row of the same uid); FRIENDEVENT 1; the records are saved.
    void addToFrindList(nlohmann::json record);
    // The uid leaves friendList and friendState, its badge leaves the total and its stored
    // unread count becomes 0; FRIENDEVENT 1, the records saved, FRIENDMSGEVENT with the uid.
    void removeFromFrindList(std::int64_t uid);

    // The friends screen moved that uid's row of friendList to `place`, the rows between its
    // old and new place shifting by one (so a status notice finds its friend's row at once or
    // near where it was).
    void friendRowMoved(std::int64_t uid, std::size_t place);

    // --- completion slots and marks ---
    EnemyListCallback enemyListCallback;
    AddFriendCallback addFriendCallback;
    InviteCallback inviteFriendCallback;
    std::optional<std::int64_t> deletedId;  // uid of the last delete request sent
    int inviteResult = 0;                   // result of the last invitation reply, read by its callback
    // The friend a status notice names, while its FRIENDEVENT 2 is dispatched (the event's data
    // is only the 2), so a listener can redraw that friend alone.
    std::optional<std::int64_t> statusUid;

protected:
    // Adds this feature's handlers to the tables of `Net` and points the friend loader's
    // reqFriendList hook here; called by initMsgFun.
    void initFriendMsgFun();
};
