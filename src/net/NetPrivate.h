#pragma once
// Private tables: create, list, search and delete, and the private-table entry records.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.
//
// Entry record (list and search replies), json: owner, tableId, playerCount, cellVm, needpwd,
// expireTime, endTime (unix seconds at reading plus expireTime), minVm, tableName. The wire
// carries a password field too; it is read and dropped, so no entry holds a password.
//
// A request whose values do not fit their wire fields is refused before anything changes
// (nothing sent, the waiting callback kept) and answers false. Table passwords are never logged.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "libs/QXByteArray.h"

class NetPrivate {
public:
    static constexpr const char* CREATE_FAILED_TEXT = "创建私人房失败, 请重试";
    static constexpr const char* CREATED_DIAMONDS_TEXT = "创建私人房成功 收取钻石";
    static constexpr const char* CREATED_GOLD_TEXT = "创建私人房成功 收取金币";
    static constexpr const char* DELETED_TEXT = "删除私人房成功";
    static constexpr const char* DELETE_FAILED_TEXT = "删除私人房失败, 请重试";
    // The page asked for when a caller names neither a page nor a table: the first.
    static constexpr int FIRST_PAGE = 1;

    // What the list and search replies hand to privateRoomCb.
    struct PrivateRoomAnswer {
        int result = 0;
        std::optional<int> count;                     // list: entries of this page; absent after a refusal
        nlohmann::json list = nlohmann::json::array();  // search: the entries found; list: empty
    };
    using PrivateRoomCallback = std::function<void(const PrivateRoomAnswer& answer)>;
    // (result, creation record {owner, tableId, playerCount, baseAnte, needpwd, name}; empty
    // object after a refusal).
    using CreateCallback = std::function<void(int result, const nlohmann::json& room)>;
    using DeleteCallback = std::function<void(int result)>;

    struct PrivateRoomSettings {
        std::int64_t roomid = 4;  // the private level
        std::string name;
        std::string pwd;          // empty: no password
        std::int64_t dizhu = 0;          // base ante
        std::int64_t dingzhu = 0;        // top ante
        std::int64_t kebilunshu = 0;     // betting rounds before a compare is allowed
        std::int64_t zuidaluanshu = 0;   // maximum betting rounds
        std::int64_t zuixiaoxiedai = 0;  // least gold to sit
        std::int64_t waittime = 0;
        std::int64_t payType = 1;        // 1 or 2
        std::int64_t payHour = 1;        // hours bought
    };

    // 21, u8 page, i32 roomid. With a room id (a search for one table) the page sent is 0;
    // without one the room id is 0 and the page the caller's (FIRST_PAGE when none).
    bool requestPrivateRoomList(PrivateRoomCallback callback, std::optional<std::int64_t> page = std::nullopt,
                                std::optional<std::int64_t> roomid = std::nullopt);
    // 19: i32 roomid, u16-length name, u16-length password, six i32 (dizhu, dingzhu,
    // kebilunshu, zuidaluanshu, zuixiaoxiedai, waittime), u8 payType, u16 payHour.
    bool onCreatePrivateRoom(CreateCallback callback, const PrivateRoomSettings& room);
    // 612, empty body: the server deletes the sender's own private table.
    void deletedPrivateRoom(DeleteCallback callback);
    // 21 with the name's bytes as the whole body.
    bool onPrivateRoomSearch(std::string_view name);

    void onPrivateRoomListResp(QXByteArray& reader);    // 24597
    void onSearchPrivateRoomResp(QXByteArray& reader);  // 611
    void onCreatePrivateRoomResp(QXByteArray& reader);  // 24595
    void deletedPrivateRoomResp(QXByteArray& reader);   // 613

    // One entry record, read field by field.
    static nlohmann::json readPrivateEntry(QXByteArray& reader);

    // --- fields ---
    PrivateRoomCallback privateRoomCb;  // list and search
    CreateCallback createPrivateCb;
    DeleteCallback deletedRoomCb;

protected:
    // Adds this feature's handlers to the tables of `Net` and clears the slots; called by
    // initMsgFun.
    void initPrivateMsgFun();
};
