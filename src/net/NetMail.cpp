/*
 * Keeps the mailbox in `game.mailInfo` with the newest mail in front, and the unread count beside
 * it. The list reply replaces the whole mailbox, while a pushed notice puts a single mail before
 * the others. Both paths load the unread count before raising it, report payment mails through
 * `mailHooks` and end by redrawing the player's information. The set-up at the end installs the
 * hooks and handlers, so it has to run before a message arrives.
 */
#include "net/NetMail.h"

#include <algorithm>
#include <ctime>

#include "Constants.h"
#include "engine/Log.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/CachedLists.h"
#include "utils/PaymentHooks.h"
#include "utils/PlayerValues.h"

using nlohmann::json;

namespace {

constexpr int MAIL_LIST_OK = 1;
constexpr int FIRST_PAY_TOTAL = 5;  // totalPay given to a first payment the server reports by mail

// Loads the stored count only while the optional is empty. It has to run before
// `*game.unReadMailCount` is read, since an empty optional must not be dereferenced.
void ensureUnreadLoaded() {
    if (!game.unReadMailCount) game.unReadMailCount = utils::getUnReadMailCount();
}

std::int64_t idOf(const json& mail) {
    auto it = mail.find("id");
    return it != mail.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

NetMail::MailHooks defaultMailHooks() {
    NetMail::MailHooks h;
    h.showPayNotice = [](const std::string& content, int type) { utils::paymentHooks().showPayNotice(content, type); };
    // "true" as the only argument: the lobby hands it on to its open big screen.
    h.updateMyInfo = [](bool open) { utils::updateMyInfo(open ? json(true) : json()); };
    h.localTimeText = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The format gives 19 characters for a four-digit year, so 32 bytes also hold the closing
        // NUL.
        char text[32];
        std::strftime(text, sizeof text, NetMail::RECV_TIME_FORMAT, &local);
        return std::string(text);
    };
    return h;
}

}  // namespace

bool NetMail::opensPayNotice(int type) {
    return type == Constants::EMAIL_TYPE::EMAIL_TYPE_PAY_SUCCESS || type == Constants::EMAIL_TYPE::EMAIL_TYPE_PAY_FAILED ||
           type == Constants::EMAIL_TYPE::EMAIL_TYPE_WEIBO_AWARD;
}

void NetMail::getMailReq() { ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_EMAIL_LIST); }

void NetMail::getMailResp(QXByteArray& reader) {
    if (reader.readUByte() != MAIL_LIST_OK) {
        showErrorToast(ERROR_MSG, reader.readUInt(), MAIL_LIST_FAILED_TEXT);
        return;
    }
    ensureUnreadLoaded();

    // The whole list is read before anything changes, so a cut-off reply leaves the old one.
    const int count = reader.readUShort();
    json mails = json::array();
    for (int i = 0; i < count; ++i) {
        json mail;
        mail["id"] = reader.readInt();
        mail["state"] = reader.readUByte();
        mail["type"] = reader.readUByte();
        mail["recvTime"] = reader.readStringUShort();
        mail["content"] = reader.readStringUShort();
        mails.push_back(std::move(mail));
    }
    // Times are compared as text, which puts the newest first only for a fixed-width form running
    // from year to second. At equal times the lower type comes first, and full ties keep the
    // server's order.
    std::stable_sort(mails.begin(), mails.end(), [](const json& a, const json& b) {
        const std::string& ta = a["recvTime"].get_ref<const std::string&>();
        const std::string& tb = b["recvTime"].get_ref<const std::string&>();
        if (ta != tb) return ta > tb;
        return a["type"].get<int>() < b["type"].get<int>();
    });

    // The first list only sets the baseline and counts nothing. A mail pushed before it already
    // makes `mailInfo` an array, so `lastMailId` is tested as well; the emptiness test protects
    // `front()`.
    const bool counts = !game.mailInfo.is_null() && !mails.empty() && game.lastMailId.is_number() &&
                        idOf(mails.front()) > game.lastMailId.get<std::int64_t>();
    if (counts) {
        const std::int64_t last = game.lastMailId.get<std::int64_t>();
        // Runs from the oldest mail to the newest, so popups open in order of arrival. With a last
        // id of 40 and ids 43, 41 and 40, the unread count rises by 2.
        for (auto it = mails.rbegin(); it != mails.rend(); ++it) {
            if (idOf(*it) <= last) continue;
            game.unReadMailCount = *game.unReadMailCount + 1;
            const int type = (*it)["type"].get<int>();
            if (opensPayNotice(type)) {
                if (mailHooks.showPayNotice) mailHooks.showPayNotice((*it)["content"].get<std::string>(), type);
                game.addMailNotice = true;
            }
        }
    }

    game.mailInfo = std::move(mails);
    // This id is the baseline for the next reply; an empty list keeps the earlier one.
    if (!game.mailInfo.empty()) game.lastMailId = idOf(game.mailInfo.front());
    if (mailHooks.updateMyInfo) mailHooks.updateMyInfo(true);
}

void NetMail::notifyAddEmail(QXByteArray& reader) {
    const int type = reader.readUByte();
    std::string content = reader.readStringUShort();
    json mail = {{"type", type},
                 {"recvTime", mailHooks.localTimeText ? mailHooks.localTimeText() : std::string()},
                 {"content", content}};

    // A notice can come before the first list, and `insert` needs an array.
    if (!game.mailInfo.is_array()) game.mailInfo = json::array();
    game.mailInfo.insert(game.mailInfo.begin(), std::move(mail));

    if (opensPayNotice(type)) {
        game.notifyAddEmail = true;
        if (mailHooks.showPayNotice) mailHooks.showPayNotice(content, type);
        if (type == Constants::EMAIL_TYPE::EMAIL_TYPE_PAY_SUCCESS) {
            if (!game.player.is_object()) game.player = json::object();
            auto it = game.player.find("totalPay");
            // Only a missing, non-numeric or non-positive total is replaced: 0 becomes 5, while 30
            // stays 30.
            const bool paid = it != game.player.end() && it->is_number() && it->get<double>() > 0;
            if (!paid) game.player["totalPay"] = FIRST_PAY_TOTAL;
        }
    }

    game.addMailNotice = true;
    ensureUnreadLoaded();
    game.unReadMailCount = *game.unReadMailCount + 1;
    if (mailHooks.updateMyInfo) mailHooks.updateMyInfo(true);
}

void NetMail::initMailMsgFun() {
    // Overwrites every mail hook, so a module has to install its own after this call.
    mailHooks = defaultMailHooks();
    NetConnection& net = ::Net;
    net.loginHooks.getMailReq = [this] { getMailReq(); };  // 0.4 s after each login
    net.addMsgFun(NET_CONFIG::MSG_RESP_EMAIL_LIST, [this](QXByteArray& r) { getMailResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_NOTIFY_ADD_EMAIL, [this](QXByteArray& r) { notifyAddEmail(r); });
}
