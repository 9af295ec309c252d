/*
 * Offers two buttons, one to leave for the login scene and one to open the password popup. Both
 * act on shared state, the network connection and the `game` object, and reach this popup through
 * a weak pointer.
 */
#include "login/LayerAccountManage.h"

#include "const.h"
#include "framework_extend/display.h"
#include "game.h"
#include "login/AccountForm.h"
#include "login/LayerPwdUpdate.h"
#include "net/Net.h"
#include "utils/CachedLists.h"

std::shared_ptr<LayerAccountManage> LayerAccountManage::create() {
    auto layer = std::make_shared<LayerAccountManage>();
    layer->build();
    return layer;
}

LayerAccountManage::LayerAccountManage() : DialogFrame(150, kPanelSize) {}

void LayerAccountManage::build() {
    const engine::Vec2 c = centre();
    std::weak_ptr<LayerAccountManage> weak = std::static_pointer_cast<LayerAccountManage>(shared_from_this());
    switchBtn_ = account_form::addButton(*this, dialog::kBlueButton, "切换帐号", 20, BTN_BLUE_LAB, {c.x - 70, c.y}, [weak] {
        if (auto self = weak.lock()) self->switchAccount();
    });
    passwordBtn_ = account_form::addButton(*this, dialog::kOrangeButton, "修改密码", 20, BTN_YELLOW_LAB, {c.x + 70, c.y},
                                           [weak] {
                                               if (auto self = weak.lock()) self->changePassword();
                                           });
    // addButton makes them 140 wide, which with centres 140 apart would leave no gap; 125 leaves
    // 15 between them.
    switchBtn_->setContentSize({125, 50});
    passwordBtn_->setContentSize({125, 50});
}

// The old socket is closed and the flags are set before the new connection starts and the login
// scene is shown, so both begin with the switch already recorded.
void LayerAccountManage::switchAccount() {
    utils::cleanRank();
    Net.socketClose();
    game.fastregister = false;
    game.switchAccount = true;
    game.notifyAddEmail = false;
    Net.startNetConnect();
    display::switchScene(display::kSceneLogin);
}

void LayerAccountManage::changePassword() {
    // A tap on an already closed popup must not open a second password popup. Without a tip layer
    // nothing opens, yet this popup still closes.
    if (isClosed()) return;
    if (game.tipLayer) game.tipLayer->addChild(LayerPwdUpdate::create(), kPopupDepth);
    close();
}
