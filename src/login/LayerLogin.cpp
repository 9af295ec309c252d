/*
 * Puts up the login form and turns its buttons into login calls. Building reads the stored
 * account, lays a touch-catching dim layer with the form on it, then closes the running connection
 * and resets per-player state in `game`. Edits flow from the boxes into accountValue_ and
 * passwordValue_, which the login button sends through loginWith(), connecting first if needed. A
 * guest error event rebuilds the form from the account record, so showLoginLayer() must stay
 * repeatable.
 */
#include "login/LayerLogin.h"

#include <engine/Button.h>
#include <engine/Director.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "Constants.h"
#include "GlobalFunction.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "config_extend.h"
#include "const.h"
#include "dialog/DialogControlBack.h"
#include "dialog/DialogFrame.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "framework_extend/native.h"
#include "game.h"
#include "login/LayerPwdForgot.h"
#include "net/Net.h"
#include "utils/CachedLists.h"
#include "utils/InputCheck.h"
#include "utils/Login.h"
#include "utils/Toast.h"
#include "utils/UserSettings.h"
#include "utils/WaitTip.h"

namespace {

constexpr float kRowGap = 70;
constexpr float kLabelSize = 22;
constexpr float kButtonLabelSize = 20;
constexpr int kExitDepth = 999;
constexpr engine::Color3B kGrey{150, 150, 150};
constexpr engine::Color3B kBlack{0, 0, 0};
constexpr engine::Color3B kLinkColor{72, 140, 253};
constexpr engine::Color3B kLabelColor{90, 50, 25};
// The "忘记密码?" link, relative to the screen centre.
constexpr float kLinkLeft = 95, kLinkRight = 170, kLinkTop = -32, kLinkBottom = -57;

engine::Size screen() { return engine::Director::instance().visibleSize(); }

// Only the string "2" counts as bound. A stored number 2 or a missing entry gives false.
bool deviceBound() {
    const auto value = utils::userDefault().get("deviceInfo.bind");
    return value.is_string() && value.get<std::string>() == "2";
}

std::shared_ptr<engine::Button> orangeButton(const std::string& title) {
    auto button = engine::Button::create(dialog::kOrangeButton);
    button->setScale9Enabled(true);
    button->setContentSize(dialog::kButtonSize);
    button->setTitleText(title);
    button->setTitleFontSize(kButtonLabelSize);
    button->setTitleColor(BTN_YELLOW_LAB);
    // The button fades to 180 when pressed, and any touch event other than Began brings it back to
    // 255. Clicks are handled apart from this, by the callback that showLoginLayer() sets.
    button->setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
        sender.setOpacity(type == engine::Widget::TouchEventType::Began ? 180 : 255);
    });
    return button;
}

}  // namespace

std::shared_ptr<LayerLogin> LayerLogin::create() {
    auto layer = std::make_shared<LayerLogin>();
    layer->build();
    return layer;
}

LayerLogin::~LayerLogin() {
    // A handle of 0 means nothing was registered, which is the case if build() never got that far.
    if (guestListener_) Net.removeEventListener(guestListener_);
}

void LayerLogin::build() {
    // The account must be read before showLoginLayer() runs, because the form is filled from
    // account_.
    account_ = utils::getAccount();
    const engine::Size size = screen();
    colorLayer_ = engine::LayerColor::create({0, 0, 0, 150}, size);
    auto catcher = engine::TouchListener::create();
    catcher->swallow = true;
    // With the hit test off, the dim layer's visibility alone decides in onBegan whether a touch
    // is taken. Once the dim layer is hidden, touches go on to whatever else listens, such as the
    // popup opened below.
    catcher->hitTest = false;
    // The dim layer owns the listener, so a strong pointer to it in the callbacks would make a
    // cycle and neither would be freed.
    std::weak_ptr<engine::LayerColor> weakDim = colorLayer_;
    std::weak_ptr<engine::Node> weakSelf = weak_from_this();
    catcher->onBegan = [weakDim](const engine::Touch&) {
        auto dim = weakDim.lock();
        return dim && dim->isVisible();
    };
    catcher->onEnded = [weakDim, weakSelf](const engine::Touch& touch) {
        auto dim = weakDim.lock();
        auto self = weakSelf.lock();
        if (!dim || !self || !dim->isVisible()) return;
        const engine::Size s = screen();
        const float dx = touch.location.x - s.width / 2, dy = touch.location.y - s.height / 2;
        // The link label has no handler of its own; this rectangle is its touch area. A touch 130
        // right of and 40 below the centre gives dx 130 and dy -40, which lies within 95 to 170
        // and -57 to -32, so the popup opens. A touch with dy -20 is above the area and is
        // ignored.
        if (dx < kLinkLeft || dx > kLinkRight || dy > kLinkTop || dy < kLinkBottom) return;
        dim->setVisible(false);
        // The popup is a child of this layer, not of the dim layer, which has just been hidden and
        // whose children are removed when the form is rebuilt.
        self->addChild(LayerPwdForgot::create(dim, self), kDimZ);
    };
    colorLayer_->addTouchListener(catcher);
    addChild(colorLayer_, kDimZ);

    game.fastregister = false;
    game.hadShowRewards = false;

    backKey_ = engine::KeyListener::create();
    backKey_->onReleased = [weakSelf](engine::KeyEvent::Key key) {
        auto self = std::dynamic_pointer_cast<LayerLogin>(weakSelf.lock());
        return self && self->onKeypadClicked(key);
    };
    addKeyListener(backKey_);

    initView();
    showLoginLayer();
    GlobalFunction::clearQueue();
    guestListener_ = Net.addEventListener(NetConnection::GUEST_ERROR_EVENT, [weakSelf](const nlohmann::json&) {
        if (auto self = std::dynamic_pointer_cast<LayerLogin>(weakSelf.lock())) self->onGuestEvent_();
    });
    // LastScene above 0 means another scene ran before this one, so the login counts as an account
    // switch. An unset value is read as 0.
    if (game.LastScene.value_or(0) > 0) {
        game.switchAccount = true;
        Net.belogin = false;
    }
    if (Net.isConnect) {
        // The flag drops before the socket closes, so code that runs during the close already sees
        // no connection. The next login then goes through startNetConnect().
        Net.isConnect = false;
        Net.socketClose();
    }
    // The outgoing player's files are written before the reset clears what they hold.
    utils::saveFriendChat(false);
    utils::saveUnReadMailCount(false);
    resetLoginFields();
}

void LayerLogin::resetLoginFields() {
    // Writing a key into a JSON value that is, say, a number or an array would throw, so anything
    // but an object is replaced. An existing object is kept, and only "checkin" and "avatar" are
    // overwritten in it.
    if (!game.player.is_object()) game.player = nlohmann::json::object();
    game.player["checkin"] = 0;
    game.onLineTime.reset();
    game.tableBroad.reset();
    game.unReadMailCount = 0;
    game.taskNum = 0;
    game.FriendChatTipNum = nlohmann::json::object();
    game.unReadFriendChatTipNum = nlohmann::json::object();
    game.totalFriendTipNum = 0;
    game.lastChatTs = nlohmann::json::object();
    game.taskList = nullptr;
    game.selfChangeAvatar.reset();
    game.mailInfo = nullptr;
    utils::friendMsgList.clear();
    game.player["avatar"] = "0";
    game.taskNumTb = {{1, 0}, {2, 0}, {3, 0}};
}

void LayerLogin::initView() {
    const engine::Size size = screen();
    auto bg = engine::Sprite::create("splash/splash_bg.jpg");
    bg->setPosition({size.width / 2, size.height / 2});
    addChild(bg, -100);
}

void LayerLogin::showLoginLayer() {
    // The form is rebuilt from nothing, so an earlier set of boxes and buttons has to go first.
    // The member pointers are replaced further down.
    colorLayer_->removeAllChildren();
    const engine::Size size = screen();
    const engine::Vec2 c{size.width / 2, size.height / 2};
    auto frame = engine::Scale9Sprite::create(dialog::kPopBackground, {}, kFormSize);
    frame->setContentSize(kFormSize);
    frame->setPosition(c);
    colorLayer_->addChild(frame);

    // Three cases follow. A name with a password fills both values and shows dots. A name with the
    // bound mark fills both values but leaves the password box empty. A name without a password, a
    // stored guest, leaves both values and both boxes empty.
    const bool named = account_ && !account_->name.empty();
    accountValue_.clear();
    passwordValue_.clear();
    bool showsDots = false;
    std::string shownName;
    if (named && !account_->pwd.empty()) {
        // The form keeps the stored text; only the layer's record loses the bound mark.
        passwordValue_ = account_->pwd;
        if (account_->pwd == utils::kBoundPasswordMark) account_->pwd.clear();
        accountValue_ = account_->name;
        shownName = account_->name;
        // This is read after the mark was cleared above, so a marked account gets no dots although
        // passwordValue_ still holds the mark.
        showsDots = !account_->pwd.empty();
    }
    // A stored guest's name is not shown, so it is not sent either: what is sent is what the
    // boxes show.

    auto row = [&](const std::string& title, float y, bool password) {
        auto label = display::newTTFLabel(title, kLabelSize, {.color = kLabelColor});
        label->setAnchorPoint({1, 0.5f});
        label->setPosition({c.x - kBoxSize.width / 2 - 5, y});
        colorLayer_->addChild(label);
        auto box = utils::newEditBox(kBoxSize, "texture/common/input_white_bg.png");
        box->setMaxLength(Constants::INPUT_LEN::PASSWORD);
        box->setFontName(std::string(INPUT_FONT));
        box->setFontSize(INPUT_FONTSIZE);
        // What a box holds is a value the login sends, remembered or typed, and reads as one;
        // grey is for hints only, which the first key replaces.
        box->setFontColor(kBlack);
        box->setPlaceholderFontColor(kGrey);
        box->setInputMode(engine::EditBox::InputMode::EmailAddress);
        box->setPasswordEnabled(password);
        box->setPosition({c.x + 30, y});
        colorLayer_->addChild(box);
        return box;
    };
    // The rows sit at 60 above and 10 below the centre. The password box is 40 high and so ends 30
    // below the centre, just above the link area that starts at 32 below.
    accountBox_ = row("帐号:", c.y + kRowGap / 2 + 25, false);
    passwordBox_ = row("密码:", c.y - kRowGap / 2 + 25, true);
    accountBox_->setText(shownName);
    // The dots are only a display. The real text is in passwordValue_, so pressing login without
    // touching the box sends the stored password, whatever its length.
    passwordBox_->setText(showsDots ? kStoredDots : "");

    std::weak_ptr<engine::Node> weak = weak_from_this();
    // The flag is shared because it must outlive this function and keep its state between calls of
    // the callback.
    auto dots = std::make_shared<bool>(showsDots);
    accountBox_->setEventCallback([weak](engine::EditBox& box, engine::EditBox::EventType event) {
        auto self = std::dynamic_pointer_cast<LayerLogin>(weak.lock());
        if (!self || event != engine::EditBox::EventType::Changed) return;
        self->accountValue_ = box.text();
        box.setPlaceholder(box.text());
    });
    passwordBox_->setEventCallback([weak, dots](engine::EditBox& box, engine::EditBox::EventType event) {
        auto self = std::dynamic_pointer_cast<LayerLogin>(weak.lock());
        if (!self) return;
        // The first time the box is entered, the dots give way to the stored password, so that
        // editing starts from real text. With "abc123" stored, typing a 4 at the end gives
        // "abc1234" and not seven dots and a 4. The flag is cleared, so later entries keep what
        // was typed.
        if (event == engine::EditBox::EventType::Began && *dots) {
            *dots = false;
            const std::string stored = self->account_ ? self->account_->pwd : "";
            box.setText(stored == kNoStoredValue ? "" : stored);
            return;
        }
        if (event != engine::EditBox::EventType::Changed) return;
        self->passwordValue_ = box.text();
    });

    auto link = display::newTTFLabel("忘记密码?", 16, {.color = kLinkColor});
    link->setAnchorPoint({0.5f, 0.5f});
    link->setName("forgotLink");
    link->setPosition({c.x + (kLinkLeft + kLinkRight) / 2, c.y + (kLinkTop + kLinkBottom) / 2});
    // The link's blue reads on a dark plate, not on the light form. The plate is no higher
    // than the link's touch area, so it stays clear of the password box above it.
    auto plate = engine::Scale9Sprite::create("texture/common/player_tip.png", {},
                                              {link->width() + 16, kLinkTop - kLinkBottom});
    plate->setName("forgotPlate");
    plate->setAnchorPoint({0.5f, 0.5f});
    plate->setPosition(link->position());
    colorLayer_->addChild(plate);
    colorLayer_->addChild(link);
    auto underline = display::newTTFLabel("__________", 16, {.color = kLinkColor});
    underline->setAnchorPoint({0.5f, 0.5f});
    underline->setPosition({link->position().x, link->position().y - 4});
    colorLayer_->addChild(underline);

    const float buttonY = c.y - kFormSize.height / 2 + 32;
    loginButtonA_ = orangeButton("游客登录");
    loginButtonA_->setPosition({c.x - 90, buttonY});
    loginButtonA_->setClickCallback([weak](engine::Widget&) {
        if (auto self = std::dynamic_pointer_cast<LayerLogin>(weak.lock())) self->onGuestPressed();
    });
    colorLayer_->addChild(loginButtonA_);
    loginButton_ = orangeButton("登  录");
    loginButton_->setPosition({c.x + 90, buttonY});
    loginButton_->setClickCallback([weak](engine::Widget&) {
        if (auto self = std::dynamic_pointer_cast<LayerLogin>(weak.lock())) self->onLoginPressed();
    });
    colorLayer_->addChild(loginButton_);
    // A bound device gets no guest login, and the login button moves to the middle. The setting is
    // read on each rebuild, so a changed value takes effect the next time the form is built.
    if (deviceBound()) {
        loginButtonA_->setVisible(false);
        loginButtonA_->setEnabled(false);
        loginButton_->setPosition({c.x, buttonY});
    }
}

void LayerLogin::lockButtons() {
    // Both buttons go into the delay together, so that pressing one does not leave the other free
    // to start a second login at once.
    NodeEx::setButtonDelayState(loginButton_, false, BUTTON_NEXT_ENABLE_TIME, {loginButtonA_});
}

void LayerLogin::loginWith(const std::string& name, const std::string& password) {
    if (Net.isConnect) {
        utils::login(name, password);
        return;
    }
    utils::showToast(std::string(Language::get("CONNECT_WAITING")));
    // Lifted first: a connection can stand within the call, and it must log in.
    game.switchAccount = false;
    // The name and password are captured by value because the connection may stand only after this
    // call has returned. The layer itself is not captured, so the login does not depend on it
    // still existing.
    Net.startNetConnect([name, password] { utils::login(name, password); });
}

void LayerLogin::onLoginPressed() {
    lockButtons();
    // Two empty values are not an input error. A stored guest's form is empty, so this logs that
    // guest in by name with no password, as the guest button does. If only one value is empty, the
    // pair goes on to the format check.
    if (accountValue_.empty() && passwordValue_.empty()) {
        utils::resetWaitTip(true, kLoginWait);
        loginWith(account_ ? account_->name : "", "");
        return;
    }
    if (!utils::checkAccountInputFormat({accountValue_, passwordValue_},
                                        std::string(Language::get("PWD_OR_ACCOUNT_LEN_WRONG")),
                                        std::string(Language::get("WORNG_INPUT_TYPE"))))
        return;
    loginWith(accountValue_, passwordValue_);
    utils::resetWaitTip(true, kLoginWait);
}

void LayerLogin::onGuestPressed() {
    NodeEx::setButtonDelayState(loginButtonA_, false, BUTTON_NEXT_ENABLE_TIME, {loginButton_});
    utils::resetWaitTip(true, kGuestWait);
    // A record without a password is a guest's and is used again by name. That includes a record
    // whose bound mark showLoginLayer() cleared. An account with a password is left alone, and the
    // login goes out with no name.
    if (account_ && account_->pwd.empty())
        loginWith(account_->name, "");
    else
        loginWith("", "");
}

void LayerLogin::onGuestEvent_() {
    // The dim layer may be hidden by the forgotten-password popup, so it is shown before the
    // rebuild. Text typed so far is lost, since the form is filled from account_ again.
    colorLayer_->setVisible(true);
    showLoginLayer();
}

bool LayerLogin::onKeypadClicked(engine::KeyEvent::Key key) {
    // Returning false tells the listener that the key was not handled here; only the back key is.
    if (key != engine::KeyEvent::Key::Back) return false;
    onBackClick();
    return true;
}

void LayerLogin::onBackClick() {
    if (!game.tipLayer) return;
    // The tag marks the one back-key view on tipLayer. A second press finds it and removes it
    // instead of stacking another, so the key opens and closes the exit question in turn.
    if (auto open = game.tipLayer->getChildByTag(TAG::POP_BACK_VIEW)) {
        open->removeFromParent();
        return;
    }
    // Inside this class `exit` names the static member, not the C library function, so confirming
    // ends the main loop and then calls the host.
    auto dialog = DialogControlBack::create([] { exit(); }, std::string(Language::get("CONFIRM_EXIT_GAME")), DOUBLE_BUTTON);
    dialog->setTag(TAG::POP_BACK_VIEW);
    game.tipLayer->addChild(dialog, kExitDepth);
}

void LayerLogin::exit() {
    engine::Director::instance().end();
    bridge::exitApp();
}
