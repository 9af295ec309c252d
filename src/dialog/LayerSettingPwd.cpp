/*
 * Takes a new password and sends it by one of two routes, chosen by kind_. The bank password goes
 * out in a single request together with the code. The account password first needs the own profile
 * fetched and copied into game.player, because the update sends the profile along. Both routes end
 * in the same `done` step, which reports success only while the popup is still on screen.
 */
#include "dialog/LayerSettingPwd.h"

#include <array>

#include "Constants.h"
#include "LanguageConfig.h"
#include "game.h"
#include "net/Net.h"
#include "utils/Account.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {
constexpr engine::Size kPanel{400, 260};

void toastKey(std::string_view key) { utils::showToast(std::string(Language::get(key))); }

// Copies the profile texts of the own detail into the player record, so that the profile
// update that carries the new password sends them back unchanged.
void keepProfile(const json& detail) {
    if (!detail.is_object()) return;
    if (!game.player.is_object()) game.player = json::object();
    // Absent and null fields are skipped, so the values already in the record stay.
    for (const char* key : {"nickname", "descr", "contact", "address", "gender"})
        if (detail.contains(key) && !detail[key].is_null()) game.player[key] = detail[key];
}
}  // namespace

std::shared_ptr<LayerSettingPwd> LayerSettingPwd::create(int kind, Callback callback, std::string code) {
    return std::make_shared<LayerSettingPwd>(kind, std::move(callback), std::move(code));
}

LayerSettingPwd::LayerSettingPwd(int kind, Callback callback, std::string code)
    : PanelPopup(kPanel, "重设密码"), kind_(kind), callback_(std::move(callback)), code_(std::move(code)) {
    addCloseButton([this] { close(); });
    addLabel(kind_ == kBank ? "请重新设置钱包密码" : "请重新设置新密码", 20, {kPanel.width / 2, 185});
    const auto account = utils::getAccount();
    addLabel(Language::formatText("您当前的帐号是：%s", std::array{account ? account->name : std::string()}), 20,
             {kPanel.width / 2, 150});
    field_ = addField({kPanel.width / 2, 105}, {260, 40}, Constants::INPUT_LEN::BANK_PASSWORD, "请输入6位的密码", true,
                      engine::EditBox::InputMode::Any, "password");
    addButton("确  定", {kPanel.width / 2, 42}, {150, 50}, [this] { confirm(); }, "confirm");
}

void LayerSettingPwd::close() {
    // Removal may drop the last owner, and callback_ is read after it, so the popup holds itself
    // until the end.
    auto self = shared_from_this();
    removeFromParent();
    if (callback_) callback_(std::nullopt);
}

void LayerSettingPwd::succeeded() {
    auto self = shared_from_this();
    // Here the callback runs while the popup is still attached, the reverse of close().
    if (callback_) callback_(2);
    removeFromParent();
}

void LayerSettingPwd::confirm() {
    const std::string password = field_->text();
    if (password.empty()) return toastKey("INPUT_CANT_NOT_EMPTY");
    // The size is counted in bytes: five ASCII characters stop here, six pass.
    if (password.size() < 6) return toastKey("WRONG_PWD_NUMBER_LEN");
    std::weak_ptr<engine::Node> weak = shared_from_this();
    // `done` holds the popup weakly, so a request under way doesn't keep a closed popup alive, and
    // a late reply calls nothing back.
    auto done = [weak] {
        if (auto self = std::static_pointer_cast<LayerSettingPwd>(weak.lock()); self && self->parent())
            self->succeeded();
    };
    if (kind_ == kBank) {
        Net.userWithdrawPasswd(code_, password, 1, [done](int) { done(); });
        return;
    }
    const auto account = utils::getAccount();
    const std::string name = account ? account->name : std::string();
    const std::int64_t own = game.uid.value_or(0);
    // The reply handler captures copies of the name, password and code instead of the popup, so
    // the update still goes out if the popup closes during the fetch.
    Net.reqUserDetail(json(own), [own, name, password, code = code_, done](int result, const json& list) {
        // The detail slot is shared: a reply about another player (asked for by another screen)
        // must not become the own profile that the update sends back.
        if (result != 1 || !list.is_array() || list.empty() || !list[0].is_object() ||
            NetUserDetail::uidOf(list[0].value("uid", json())) != own) {
            utils::showToast(NetBank::UPDATE_FAILED_TEXT);
            return;
        }
        // Must come before updatePwd(), which sends the profile texts from the player record.
        keepProfile(list[0]);
        Net.updatePwd(game.uid, name, password, done, code);
    });
}
