/*
 * Turns the phone number and SMS code from the previous step, plus a newly typed password, into a
 * login. The constructor lays out the panel, confirm checks the input and posts it, and replied
 * handles the answer while the popup is still on screen. An error or unreadable reply leaves the
 * popup open for another try; success logs in, stores the account, shows the login form again and
 * removes both the phone step and this popup.
 */
#include "dialog/LayerUnLoginSettingPwd.h"

#include <array>

#include "Constants.h"
#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "game.h"
#include "net/Net.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Account.h"
#include "utils/InputCheck.h"
#include "utils/Login.h"
#include "utils/Toast.h"
#include "utils/WaitTip.h"

namespace {
constexpr engine::Size kPanel{400, 260};
constexpr const char* kUnreadableReply = "网络异常，请稍后重试";

void toastKey(std::string_view key) { utils::showToast(std::string(Language::get(key))); }
}  // namespace

std::shared_ptr<LayerUnLoginSettingPwd> LayerUnLoginSettingPwd::create(int kind, engine::NodePtr parent,
                                                                       engine::NodePtr colorlayer, std::string phone,
                                                                       std::string code) {
    return std::make_shared<LayerUnLoginSettingPwd>(kind, std::move(parent), std::move(colorlayer), std::move(phone),
                                                    std::move(code));
}

LayerUnLoginSettingPwd::LayerUnLoginSettingPwd(int kind, engine::NodePtr parent, engine::NodePtr colorlayer,
                                               std::string phone, std::string code)
    : PanelPopup(kPanel, "重设密码"), kind_(kind), phoneStep_(parent), loginForm_(colorlayer), phone_(std::move(phone)),
      code_(std::move(code)) {
    addCloseButton([this] { removeFromParent(); });
    addLabel("请重新设置新密码", 20, {kPanel.width / 2, 185});
    addLabel(Language::formatText("您当前的帐号是：%s", std::array{phone_}), 20, {kPanel.width / 2, 150});
    field_ = addField({kPanel.width / 2, 105}, {260, 40}, Constants::INPUT_LEN::PASSWORD, "请输入6~15位的密码", true,
                      engine::EditBox::InputMode::Any, "password");
    addButton("确  定", {kPanel.width / 2, 42}, {150, 50}, [this] { confirm(); }, "confirm");
}

void LayerUnLoginSettingPwd::confirm() {
    const std::string password = field_->text();
    if (password.empty()) return toastKey("INPUT_CANT_NOT_EMPTY");
    // Counts bytes: "abc12" gives 5 and stops here. The upper limit is not tested in this method;
    // it rests on the maximum length given to the field.
    if (password.size() < 6) return toastKey("WRONG_PWD_NUMBER_LEN");
    if (!utils::checkAccountInputFormat({password})) return;
    // The new password travels under "code"; the SMS code has its own key, SMS_CODE_FIELD.
    tq::HTTP::Params form{{"uid", "0"}, {"tel", phone_}, {"code", password}, {"type", "5"}, {SMS_CODE_FIELD, code_}};
    // The pending request holds only a weak reference, so it does not keep a closed popup alive;
    // the parent check also drops replies for one that was removed but is still referenced
    // elsewhere.
    std::weak_ptr<engine::Node> weak = shared_from_this();
    tq::HTTP::post(httpUrl("BING_PHONE_URL"), form, [weak, password](const std::string& body) {
        if (auto self = std::static_pointer_cast<LayerUnLoginSettingPwd>(weak.lock()); self && self->parent())
            self->replied(body, password);
    });
}

void LayerUnLoginSettingPwd::replied(const std::string& body, const std::string& password) {
    const utils::HttpReply reply = utils::readHttpReply(body);
    if (reply.kind == utils::HttpReplyKind::Error) {
        utils::showToast(reply.text);
        return;
    }
    if (!reply.data.is_object()) {
        utils::showToast(kUnreadableReply);
        return;
    }
    std::string tel = phone_;
    // A numeric tel such as 12345 is dumped as plain digits; dumping a string would add quotes,
    // hence the two cases. Without "tel" the typed phone number stays.
    if (auto it = reply.data.find("tel"); it != reply.data.end())
        tel = it->is_string() ? it->get<std::string>() : it->dump();

    if (!Net.isConnect) {
        toastKey("CONNECT_WAITING");
        // The login runs later here, so the lambda copies both values instead of referring to
        // locals.
        Net.startNetConnect([tel, password] { utils::login(tel, password); });
        game.switchAccount = false;
    } else {
        utils::login(tel, password);
    }
    utils::resetWaitTip(true, 3);
    utils::setAccount(tel, password);
    // Keeps the popup alive while the nodes below are removed, since one of them may hold its last
    // reference.
    auto self = shared_from_this();
    if (auto form = loginForm_.lock()) form->setVisible(true);
    if (auto step = phoneStep_.lock()) step->removeFromParent();
    removeFromParent();
}
