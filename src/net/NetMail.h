#pragma once
// Mail: the mail list fetched after each login, the new-mail notice the server pushes while
// logged in, the unread count and the payment-notice popup that payment and award mails open.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "libs/QXByteArray.h"

class NetMail {
public:
    static constexpr const char* MAIL_LIST_FAILED_TEXT = "获取邮件列表失败, 请重试";
    static constexpr const char* RECV_TIME_FORMAT = "%Y-%m-%d %H:%M:%S";

    void getMailReq();                        // 22, empty body
    void getMailResp(QXByteArray& reader);    // 24598
    void notifyAddEmail(QXByteArray& reader); // 818

    // True for the payment and award mail types that open the payment-notice popup.
    static bool opensPayNotice(int type);

    // Calls into modules built elsewhere; the defaults do what can be done without them.
    struct MailHooks {
        // Opens the payment-notice popup (content, type) on the alert overlay.
        std::function<void(const std::string& content, int type)> showPayNotice;
        // Redraws the own player's information and the open screens.
        std::function<void(bool refresh)> updateMyInfo;
        // The local time now as RECV_TIME_FORMAT writes it.
        std::function<std::string()> localTimeText;
    } mailHooks;

protected:
    // Adds this feature's handlers to the tables of `Net` and points the login road's mail-list
    // hook here; called by initMsgFun after the login road.
    void initMailMsgFun();
};
