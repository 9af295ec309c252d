/*
 * Sends the client's safe-box, phone-binding, avatar, profile, nickname and gem-exchange requests
 * and applies their replies. A request builds its body, stops if that body is refused, stores the
 * caller's callback in the slot for its kind and sends through `Net`. The reply reaches its
 * handler through the table filled by initHallMsgFun; the handler reads a result byte first, then
 * updates the player record, shows a toast or runs the stored callback, depending on the kind.
 * Replies are matched by kind alone, so a second request of a kind replaces the callback of the
 * first.
 */
#include "net/NetBank.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "LanguageConfig.h"
#include "config_extend.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/Frame.h"
#include "net/NET_CONFIG.h"
#include "net/FeatureHelpers.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/Account.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr int HEAD_PICTURE_TASK = 2;

// What a bank refusal code shows; code 5 on a withdrawal also forgets the bank password.
struct BankRefusal {
    std::uint32_t code;
    const char* depositKey;   // nullptr: no toast
    const char* withdrawKey;  // nullptr: no toast
    bool withdrawForgetsPassword;
};
// Code 5 is the one row where the two directions differ: a deposit shows nothing, a withdrawal
// shows a toast and forgets the password. A code without a row, such as 6, has no effect at all.
constexpr std::array<BankRefusal, 6> BANK_REFUSALS = {{
    {1, "SAFE_BOX_NOTICE10", "SAFE_BOX_NOTICE10", false},
    {2, "SAFE_BOX_NOTICE7", "SAFE_BOX_NOTICE7", false},
    {3, "SAFE_BOX_NOTICE11", "SAFE_BOX_NOTICE11", false},
    {4, "SAFE_BOX_NOTICE6", "SAFE_BOX_NOTICE6", false},
    {5, nullptr, "SAFE_BOX_NOTICE8", true},
    {10, "SAFE_BOX_NOTICE9", "SAFE_BOX_NOTICE9", false},
}};

void toastKey(const char* key) { utils::showToast(std::string(Language::get(key))); }

// Gives a record that can be written by key. Anything that is not an object is replaced by an
// empty one first, because the json library throws when a number or an array is indexed by a text
// key.
json& player() {
    if (!game.player.is_object()) game.player = json::object();
    return game.player;
}

// A text field of the own record; the empty text when the record or the field is absent.
std::string playerText(const char* key) {
    if (!game.player.is_object()) return {};
    auto it = game.player.find(key);
    // A field of another type, such as a number, also gives the empty text; without the type check
    // get would throw.
    return it != game.player.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// --- requests ---------------------------------------------------------------------------------

bool NetBank::userDeposit(std::int64_t amount, DepositCallback callback) {
    RequestBody body;
    body.i32(amount);
    // The check comes before the slot is written, so a refused request leaves the callback of an
    // earlier, still unanswered one in place. A return of true means the body was accepted, not
    // that it reached the server: a frame is dropped while the socket is down.
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_DEPOSIT, body)) return false;
    depositCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_DEPOSIT, body);
    return true;
}

bool NetBank::userWithdraw(std::int64_t amount, std::string_view password, ResultCallback callback) {
    RequestBody body;
    body.i32(amount).stringUShort(password);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_WITHDRAW, body)) return false;
    withdrawCb = std::move(callback);
    // Remembered before the server has judged it; bankResp clears it again when the withdrawal is
    // refused with code 5, and the other refusals leave it.
    game.depositSafeBoxPwd = std::string(password);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_WITHDRAW, body);
    return true;
}

bool NetBank::userWithdrawPasswd(std::string_view oldPassword, std::string_view newPassword, std::int64_t flag,
                                 ResultCallback callback) {
    RequestBody body;
    body.stringUShort(oldPassword).stringUShort(newPassword).u8(flag);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_WITHDRAW_PASSWD, body)) return false;
    withdrawPasswdCb = std::move(callback);
    // The new password waits here and becomes the remembered one only when getWithdrawPasswdResp
    // sees result 1; a refusal drops it, so the old remembered password survives.
    pendingSafeBoxPwd = std::string(newPassword);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_WITHDRAW_PASSWD, body);
    return true;
}

bool NetBank::bingPhonReq(std::string_view phone, std::string_view password, ResultCallback callback) {
    RequestBody body;
    // The body carries the password before the phone, the reverse of the parameter order.
    body.cString(password).cString(phone);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_BIND_PHONE, body)) return false;
    bindPhoneCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_BIND_PHONE, body);
    return true;
}

bool NetBank::updateHeadIconReq(std::string_view avatar, ResultCallback callback) {
    RequestBody body;
    body.raw(avatar);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_CHANGE_HEAD_PICTURE, body)) return false;
    headIconCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_CHANGE_HEAD_PICTURE, body);
    return true;
}

bool NetBank::onUpdateUserInfo(ResultCallback callback, std::optional<std::int64_t> uid,
                               std::optional<std::int64_t> gender, std::string_view nickname,
                               std::string_view signature, std::string_view password, std::string_view contact,
                               std::string_view address, std::optional<std::string_view> verificationCode) {
    RequestBody body;
    body.i32(uid.value_or(0)).u8(gender.value_or(0));
    // The order of this list is the order of the texts in the body. The verification code follows
    // only when given: an absent one adds no field, while an empty one still adds an empty text.
    for (std::string_view text : {nickname, signature, password, contact, address}) body.cString(text);
    if (verificationCode) body.cString(*verificationCode);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_UPDATE_USER, body)) return false;
    updateUserCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_UPDATE_USER, body);
    return true;
}

bool NetBank::onUpdateUserNick(ResultCallback callback, std::string_view nickname) {
    RequestBody body;
    body.stringUShort(nickname);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_UPDATE_NICKNAME, body)) return false;
    updateNickCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_UPDATE_NICKNAME, body);
    return true;
}

bool NetBank::updatePwd(std::optional<std::int64_t> /*uid: the record's is sent*/, std::string_view accountName,
                        std::string_view newPassword, DoneCallback callback,
                        std::optional<std::string_view> verificationCode) {
    // Name and password are copied into strings because the completion runs when the reply
    // arrives, when the texts behind the caller's views may be gone.
    auto completion = [name = std::string(accountName), pwd = std::string(newPassword),
                       callback = std::move(callback)](int result) {
        // The stored account changes only after an accepted update. On any other result the
        // caller's callback does not run; the refusal toast comes from onUpdateUserInfoResp, which
        // runs this completion out of updateUserCb.
        if (result != 1) return;
        utils::setAccount(name, pwd);
        utils::showToast(ACCOUNT_UPDATED_TEXT);
        if (callback) callback();
    };
    // An absent uid or gender is sent as 0.
    return onUpdateUserInfo(std::move(completion), utils::wholeField(game.player, "uid"),
                            utils::wholeField(game.player, "gender"),
                            playerText("nickname"), playerText("descr"), newPassword, playerText("contact"),
                            playerText("address"), verificationCode);
}

bool NetBank::exchangeReq(std::optional<std::int64_t> index, ExchangeCallback callback) {
    RequestBody body;
    // An absent index is sent as the size of the exchange list: with 4 entries the body holds 4.
    body.i32(index.value_or(static_cast<std::int64_t>(INIT_CONFIG.rmExchange.size())));
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_GEM_SWAP_GOLDS, body)) return false;
    exchangeCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_GEM_SWAP_GOLDS, body);
    return true;
}

// --- replies ----------------------------------------------------------------------------------

void NetBank::bankResp(QXByteArray& reader, BankReply kind) {
    const int result = reader.readUByte();
    if (result == 1) {
        // This byte is unused but must be consumed, or both 64-bit amounts after it would be read
        // one byte too early.
        reader.readUByte();
        const auto gold = static_cast<std::int64_t>(reader.readInt64());
        const auto balance = static_cast<std::int64_t>(reader.readInt64());
        // Both amounts are read before either is stored, so a body that ends early leaves the
        // record as it was.
        player()["vm"] = gold;
        player()["depositGold"] = balance;
        if (kind == BankReply::Deposit) {
            // Runs on a copy, so the callback may start another deposit, which overwrites the
            // slot, without destroying the function being executed. The record already holds the
            // new amounts at this point.
            if (auto callback = depositCb) callback();
        } else if (auto callback = withdrawCb) {
            callback(1);
        }
        utils::updateMyInfo();
        return;
    }
    // Reached for every result other than 1. The bank callbacks do not run on this path, so a
    // caller learns of a refusal only through the toast.
    const std::uint32_t code = reader.readUInt();
    for (const BankRefusal& r : BANK_REFUSALS) {
        if (r.code != code) continue;
        if (kind == BankReply::Withdraw && r.withdrawForgetsPassword) game.depositSafeBoxPwd.clear();
        if (const char* key = kind == BankReply::Deposit ? r.depositKey : r.withdrawKey) toastKey(key);
        return;
    }
}

void NetBank::getDepositResp(QXByteArray& reader) { bankResp(reader, BankReply::Deposit); }

void NetBank::getWithResp(QXByteArray& reader) { bankResp(reader, BankReply::Withdraw); }

void NetBank::getWithdrawPasswdResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result == 1) {
        player()["bhavedepositpwd"] = 1;
        // A moved-from string has an unspecified content, hence the explicit clear on the next
        // line. The remembered password is set before the callback, which can therefore already
        // use it.
        game.depositSafeBoxPwd = std::move(pendingSafeBoxPwd);
        pendingSafeBoxPwd.clear();
        if (auto callback = withdrawPasswdCb) callback(1);
        return;
    }
    reader.readUInt();  // the code; every refusal reads the same
    pendingSafeBoxPwd.clear();
    toastKey("SAFE_BOX_NOTICE8");
}

void NetBank::getBingPhoneResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result == 1) {
        // Read only to get past it to the gold amount that follows.
        reader.readInt();  // reward
        player()["vm"] = static_cast<std::int64_t>(reader.readInt64());
        utils::updateMyInfo();
        toastKey("BING_ACCOUNT_AWARD");
    } else {
        // The refusal code is a single byte here, while the bank and profile replies carry 32
        // bits.
        showErrorToast(ERROR_MSG, reader.readUByte(), BIND_FAILED_TEXT);
    }
    // Runs for success and refusal alike, so the callback has to check the result it is given.
    if (auto callback = bindPhoneCb) callback(result);
}

void NetBank::updateHeadIconResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    // The callback comes before the reset, so it can still see the chosen picture in newAvatar.
    // After that the picture is dropped whatever the result was.
    if (auto callback = headIconCb) callback(result);
    game.newAvatar.reset();
    if (result == 1) {
        ::Net.dispatchEvent(NetConnection::TASKEVENT, {{"taskType", HEAD_PICTURE_TASK}});
        toastKey("UPLOAD_SUCCESS_HEADICON");
    } else {
        toastKey("UPDATE_HEADICON_FAIL");
    }
    utils::updateMyInfo();
    // There may be no current layer when the reply arrives.
    if (game.curLayer) game.curLayer->setTaskNumString();
}

void NetBank::onUpdateUserInfoResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    // Only result 0 is followed by a code to read; any other value goes straight to the callback.
    // The callback also gets the 0, which is why the completion of updatePwd filters for 1.
    if (result == 0) showErrorToast(ERROR_MSG, reader.readUInt(), UPDATE_FAILED_TEXT);
    if (auto callback = net::takeSlot(updateUserCb)) callback(result);
}

void NetBank::onUpdateNickResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result == 0) showErrorToast(ERROR_MSG, reader.readUInt(), NICK_FAILED_TEXT);
    if (auto callback = net::takeSlot(updateNickCb)) callback(result);
}

void NetBank::exchangeResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    std::int64_t gold = 0;
    std::int64_t diamonds = 0;
    if (result == 1) {
        gold = static_cast<std::int64_t>(reader.readInt64());
        diamonds = reader.readUInt();
    } else {
        // The result byte itself is the error code in this reply; nothing more is read, and the
        // callback gets 0 for both amounts.
        showErrorToast(ERROR_MSG, result, EXCHANGE_FAILED_TEXT);
    }
    // The new amounts are only handed to the callback; the player record is not written here.
    if (auto callback = net::takeSlot(exchangeCb)) callback(result, gold, diamonds);
}

// Shows the outcome and touches no slot: the completion stored by updatePwd belongs to the profile
// reply, not to this one.
void NetBank::updatePwdResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result == 1) {
        utils::showToast(PASSWORD_UPDATED_TEXT);
        return;
    }
    showErrorToast(ERROR_MSG, reader.readUInt(), PASSWORD_UPDATE_FAILED_TEXT);
}

// ---------------------------------------------------------------------------------------------

void NetBank::initHallMsgFun() {
    // Empties what an earlier run left behind, so that a callback from before cannot fire on a
    // reply to the newly registered handlers.
    depositCb = nullptr;
    withdrawCb = nullptr;
    withdrawPasswdCb = nullptr;
    bindPhoneCb = nullptr;
    headIconCb = nullptr;
    updateUserCb = nullptr;
    updateNickCb = nullptr;
    exchangeCb = nullptr;
    pendingSafeBoxPwd.clear();

    NetConnection& net = ::Net;
    // Lets the login code start an avatar upload without a callback; whether the request was
    // refused is not passed back.
    net.loginHooks.updateHeadIconReq = [this](const std::string& avatar) { updateHeadIconReq(avatar); };
    // addMsgFun throws std::logic_error on an id that is already registered, so this method may
    // run again only after the handler tables have been emptied, as reset does.
    net.addMsgFun(NET_CONFIG::MSG_RESP_DEPOSIT, [this](QXByteArray& r) { getDepositResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_WITHDRAW, [this](QXByteArray& r) { getWithResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_WITHDRAW_PASSWD, [this](QXByteArray& r) { getWithdrawPasswdResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_BIND_PHONE, [this](QXByteArray& r) { getBingPhoneResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_CHANGE_HEAD_PICTURE, [this](QXByteArray& r) { updateHeadIconResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_UPDATE_USER, [this](QXByteArray& r) { onUpdateUserInfoResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, [this](QXByteArray& r) { onUpdateNickResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_GEM_SWAP_GOLDS, [this](QXByteArray& r) { exchangeResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_UPDATE_USER_PASSWORD, [this](QXByteArray& r) { updatePwdResp(r); });
}
