#pragma once
// Bank, phone binding, head picture and profile messages of the own account.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.
//
// Every request builds its body first. A value that does not fit its wire field (an amount
// past the i32 range, a text longer than its u16 length, a NUL inside a NUL-terminated text,
// a gender or flag past a byte) refuses the request before anything changes: nothing is sent,
// the callback slot and the remembered passwords stay as they were, and the request answers
// false. A request that is built goes to SocketSendLuaData (dropped while disconnected) and
// answers true.
//
// Passwords (bank, binding, profile) live in memory only and are never logged.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "libs/QXByteArray.h"

class NetBank {
public:
    static constexpr const char* PASSWORD_UPDATED_TEXT = "密码更新成功";
    static constexpr const char* PASSWORD_UPDATE_FAILED_TEXT = "密码更新失败";
    static constexpr const char* BIND_FAILED_TEXT = "绑定失败, 请重试";
    static constexpr const char* UPDATE_FAILED_TEXT = "更新失败, 请重试";
    static constexpr const char* NICK_FAILED_TEXT = "修改玩家信息失败, 请重试";
    static constexpr const char* EXCHANGE_FAILED_TEXT = "兑换失败, 请重试";
    static constexpr const char* ACCOUNT_UPDATED_TEXT = "恭喜您，修改成功！";

    using DepositCallback = std::function<void()>;
    using ResultCallback = std::function<void(int result)>;
    using DoneCallback = std::function<void()>;
    using ExchangeCallback = std::function<void(int result, std::int64_t gold, std::int64_t diamonds)>;

    // 277, i32 amount in gold. The callback runs (without arguments) on success only.
    bool userDeposit(std::int64_t amount, DepositCallback callback);
    // 278, i32 amount, u16-length password (empty while no bank password is set). Remembers
    // the password in depositSafeBoxPwd of `game` before sending. The callback gets 1 on success.
    bool userWithdraw(std::int64_t amount, std::string_view password, ResultCallback callback);
    // 279, u16-length old, u16-length new, u8 flag. Flag 0: set the first password (old empty)
    // or change it (old = the current one); flag 1: set a new one after the SMS check, old
    // then carrying the code the player typed. The new password waits for the reply.
    bool userWithdrawPasswd(std::string_view oldPassword, std::string_view newPassword, std::int64_t flag,
                            ResultCallback callback);
    // 275, NUL-terminated password, then NUL-terminated phone. The callback gets the result.
    bool bingPhonReq(std::string_view phone, std::string_view password, ResultCallback callback);
    // 145, the avatar name as the whole body. The callback gets the result.
    bool updateHeadIconReq(std::string_view avatar, ResultCallback callback = nullptr);
    // 101, i32 uid, u8 gender, NUL-terminated nickname, signature, password, contact, address;
    // a verification code, when given, follows as a sixth NUL-terminated text. An absent uid or
    // gender is sent as 0. The callback gets the result.
    bool onUpdateUserInfo(ResultCallback callback, std::optional<std::int64_t> uid = std::nullopt,
                          std::optional<std::int64_t> gender = std::nullopt, std::string_view nickname = {},
                          std::string_view signature = {}, std::string_view password = {},
                          std::string_view contact = {}, std::string_view address = {},
                          std::optional<std::string_view> verificationCode = std::nullopt);
    // 304, u16-length nickname. The callback gets the result.
    bool onUpdateUserNick(ResultCallback callback, std::string_view nickname);
    // The profile update of the own record with a new password (uid is not sent: the record's
    // is). On result 1 the account store gets accountName with newPassword, a toast says so and
    // the callback runs.
    bool updatePwd(std::optional<std::int64_t> uid, std::string_view accountName, std::string_view newPassword,
                   DoneCallback callback = nullptr,
                   std::optional<std::string_view> verificationCode = std::nullopt);
    // 144, i32 index, a 1-based row of rmExchange of INIT_CONFIG; absent: the last row.
    bool exchangeReq(std::optional<std::int64_t> index, ExchangeCallback callback);

    void getDepositResp(QXByteArray& reader);         // 24729
    void getWithResp(QXByteArray& reader);            // 24832
    void getWithdrawPasswdResp(QXByteArray& reader);  // 24833
    void getBingPhoneResp(QXByteArray& reader);       // 24728
    // 24726: result 1 confirms the picture (the head-picture task event and the success
    // toast); any other result is a refusal and shows UPDATE_HEADICON_FAIL. Either way the
    // pending newAvatar of `game` ends and the callback gets the result.
    void updateHeadIconResp(QXByteArray& reader);
    void onUpdateUserInfoResp(QXByteArray& reader);   // 24677
    void onUpdateNickResp(QXByteArray& reader);       // 305
    void exchangeResp(QXByteArray& reader);           // 24705
    void updatePwdResp(QXByteArray& reader);          // 24688

    // --- fields ---
    // One completion slot per request kind; a new request replaces the waiting one. The
    // profile, nickname and exchange replies clear theirs; the others stay until replaced.
    DepositCallback depositCb;
    ResultCallback withdrawCb;
    ResultCallback withdrawPasswdCb;
    ResultCallback bindPhoneCb;
    ResultCallback headIconCb;
    ResultCallback updateUserCb;
    ResultCallback updateNickCb;
    ExchangeCallback exchangeCb;
    std::string pendingSafeBoxPwd;  // the new bank password until its reply

protected:
    // Adds this feature's handlers to the tables of `Net`, clears the fields above and installs
    // the head-picture request as the login's hook; called by initMsgFun.
    void initHallMsgFun();

private:
    enum class BankReply { Deposit, Withdraw };
    void bankResp(QXByteArray& reader, BankReply kind);
};
