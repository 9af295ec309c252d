/*
 * Lets players edit their own profile, checks the input and sends it to the game server as one or
 * two requests. The boxes write straight into the shared list of texts, and the submit button
 * hands that list and the gender to updateAccount, which cleans, checks and compares it with
 * `game.player`. Each submit gets its own Pending record, which collects the replies; onReply acts
 * once the last expected one is in. Accepted values are then copied to `game.player`, and the
 * popup either closes or enables its button again.
 */
#include "login/LayerAccountUpdate.h"

#include <algorithm>

#include "LanguageConfig.h"
#include "WordsFilters.h"
#include "config_extend.h"
#include "const.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "game.h"
#include "login/AccountForm.h"
#include "net/Net.h"
#include "user/ProfileView.h"
#include "utils/Account.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace {

constexpr float kRowGap = 48;
constexpr float kGenderScale = 0.55f;   // the 120 x 36 pictures at 66 x 20
constexpr float kGenderCaption = 17;    // the captions' size as drawn

// A missing or non-string field reads as empty, so it counts as unchanged against an empty box.
std::string recordText(const char* field) {
    auto it = game.player.find(field);
    return it != game.player.end() && it->is_string() ? it->get<std::string>() : "";
}

// A missing gender reads as 0, the record value of kFemale.
std::int64_t recordGender() { return utils::wholeField(game.player, "gender").value_or(0); }

// Works byte by byte. The sets passed in are ASCII, so the bytes of multi-byte UTF-8 characters
// are never removed.
void removeChars(std::string& text, std::string_view chars) {
    text.erase(std::remove_if(text.begin(), text.end(), [&](char c) { return chars.find(c) != std::string_view::npos; }),
               text.end());
}

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

void toastKey(const char* key) { utils::showToast(std::string(Language::get(key))); }

}  // namespace

// What one submit asked for and what came back.
struct LayerAccountUpdate::Pending {
    // A copy of what was sent: the player can go on typing in the shared list while the replies
    // are under way.
    Texts texts;
    int genderIndex = kFemale;
    bool nickSent = false;
    // Empty until the matching reply arrives, which tells "no answer yet" apart from a refusal.
    std::optional<int> nickResult, infoResult;
};

std::shared_ptr<LayerAccountUpdate> LayerAccountUpdate::create(std::shared_ptr<ProfileView> parent,
                                                               std::shared_ptr<Texts> texts) {
    auto layer = std::make_shared<LayerAccountUpdate>(std::move(parent), std::move(texts));
    layer->build();
    return layer;
}

LayerAccountUpdate::LayerAccountUpdate(std::shared_ptr<ProfileView> parent, std::shared_ptr<Texts> texts)
    : DialogFrame(150, kPanelSize), parent_(parent), texts_(std::move(texts)) {
    // A list passed in is kept as it is, with earlier unsaved typing; only without one are the
    // texts read from the record, in the order of Field.
    if (!texts_)
        texts_ = std::make_shared<Texts>(
            Texts{recordText("nickname"), recordText("descr"), recordText("contact"), recordText("address")});
    gender_ = recordGender() == 1 ? kMale : kFemale;
}

void LayerAccountUpdate::build() {
    const engine::Vec2 c = centre();
    std::weak_ptr<LayerAccountUpdate> weak = std::static_pointer_cast<LayerAccountUpdate>(shared_from_this());
    account_form::addTitle(*this, "修改信息", {c.x, c.y + kPanelSize.height / 2 - 28});
    close_ = account_form::addCloseButton(*this, "texture/login/lr_close.png", c, kPanelSize, [weak] {
        if (auto self = weak.lock()) self->close();
    });

    struct RowSpec {
        const char* label;
        float width;
        int maxLength;
    };
    // The order must match Field, because the row index also selects the text and the box.
    const std::array<RowSpec, 4> rows = {{{"昵称:", 160, 14}, {"个性签名:", 280, 20}, {"联系方式:", 280, 15},
                                          {"常住地址:", 280, 20}}};
    const float left = c.x - kPanelSize.width / 2 + 110;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With a panel height of 310 the rows lie at 75, 27, -21 and -69 from the centre. Adding
        // half the width to `left` below makes the 160 and 280 wide boxes start at the same x.
        const float y = c.y + kPanelSize.height / 2 - 80 - kRowGap * static_cast<float>(i);
        auto box = account_form::addRow(*this, {rows[i].label, "", rows[i].width, engine::EditBox::InputMode::Any,
                                                rows[i].maxLength, false, false},
                                        {left + rows[i].width / 2, y}, [weak, i](const std::string& text) {
                                            if (auto self = weak.lock()) (*self->texts_)[i] = text;
                                        });
        box->setText((*texts_)[i]);
        if (i == Contact) box->setInputFlag(engine::EditBox::InputFlag::InitialCapsAllCharacters);
        boxes_[i] = box;
    }

    // "女" and "男" beside the nickname. The pictures are the settings' 120 x 36 mode buttons,
    // too wide for two beside the nickname box with a caption left of each: shrunk, they carry
    // their caption inside, as the settings' row does, at a size that stays readable.
    const float genderY = c.y + kPanelSize.height / 2 - 80;
    auto addGender = [&](const char* label, float x, int index) {
        auto box = engine::CheckBox::create("texture/hall/setting_3.png", "texture/hall/setting_4.png");
        box->setName(std::string("gender") + label);
        box->setScale(kGenderScale);
        box->setTitleText(label);
        // The label shrinks with its box, so the size is divided by the scale first: 17 / 0.55 is
        // about 30.9, drawn as 17.
        box->titleLabel()->setFontSize(kGenderCaption / kGenderScale);
        box->titleLabel()->setColor({255, 255, 255});
        box->setPosition({x, genderY});
        // Exclusive: a tap on the selected box keeps it selected.
        box->setSelectionCallback([weak, index](engine::CheckBox&, bool) {
            auto self = weak.lock();
            if (self && !self->selecting_) self->selectGender(index);
        });
        addChild(box, 1);
        return box;
    };
    female_ = addGender("女", left + 196, kFemale);
    male_ = addGender("男", left + 267, kMale);
    // Needs both boxes to exist, since it sets the state of each.
    selectGender(gender_);

    submit_ = account_form::addButton(*this, dialog::kOrangeButton, "提  交", 20, BTN_YELLOW_LAB,
                                      {c.x, c.y - kPanelSize.height / 2 + 35}, [weak] {
                                          if (auto self = weak.lock()) self->updateAccount(*self->texts_, self->gender_);
                                      });
}

void LayerAccountUpdate::selectGender(int index) {
    gender_ = index;
    // setSelected may report back through the selection callback; the flag makes that callback
    // ignore changes made here, so only taps lead to selectGender.
    selecting_ = true;
    female_->setSelected(index == kFemale);
    male_->setSelected(index == kMale);
    selecting_ = false;
}

// The checks run in a fixed order and the first failure shows its toast and ends the submit with
// nothing sent. Cleaning happens in place, so " ab c" as nickname becomes "abc" in the shared list
// as well, even when a later check fails.
void LayerAccountUpdate::updateAccount(Texts& texts, int genderIndex) {
    removeChars(texts[Nickname], kWhiteSpace);
    removeChars(texts[Signature], "\n");
    removeChars(texts[Address], "\n");
    removeChars(texts[Contact], kWhiteSpace);

    if (utils::isShield(texts[Nickname]).changed) return toastKey("NICKNAME_IN_FILTER");
    if (utils::isShield(texts[Signature]).changed) return toastKey("DESCR_IN_FILTER");
    if (utils::isShield(texts[Address]).changed) return toastKey("ADDRESS_IN_FILTER");

    const std::string& contact = texts[Contact];
    // Contact and nickname rules apply only to a changed value, so an older record that breaks
    // them does not block an edit of the other fields. An empty contact is allowed.
    const bool contactChanged = contact != recordText("contact");
    if (contactChanged && !contact.empty() &&
        !std::all_of(contact.begin(), contact.end(), [](unsigned char ch) { return ch >= '0' && ch <= '9'; }))
        return toastKey("LETTER_LIMIT");
    const bool nickChanged = texts[Nickname] != recordText("nickname");
    if (nickChanged) {
        // Both limits are inclusive: widths 4 and 14 pass. The width comes from utils::length, not
        // from the byte count.
        const double width = utils::length(texts[Nickname]);
        if (width < kMinNickWidth) return toastKey("NICKNAME_LESS_4");
        if (width > kMaxNickWidth) return toastKey("NICKNAME_LESS_5");
    }
    // A changed contact holds only digits by now, so bytes equal digits: 13 pass, 14 are refused,
    // though the box accepts 15.
    if (contactChanged && contact.size() > kMaxContactBytes) return toastKey("CONTACT_UNLOGIC");

    // Index 1 becomes record value 0 and index 2 becomes 1.
    const std::int64_t gender = genderIndex - 1;
    if (!nickChanged && texts[Signature] == recordText("descr") && !contactChanged &&
        texts[Address] == recordText("address") && gender == recordGender()) {
        utils::showToast(kUnchangedText);
        close();
        return;
    }
    // The wire ends texts with NUL; one inside a text would cut it short, so nothing is sent.
    if (std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find('\0') != std::string::npos; })) {
        utils::showToast(kInvalidText);
        return;
    }

    const auto stored = utils::getAccount();
    // Without a stored account the request carries an empty password.
    const std::string password = stored ? stored->pwd : "";
    auto pending = std::make_shared<Pending>();
    pending->texts = texts;
    pending->genderIndex = genderIndex;
    pending->nickSent = nickChanged;
    std::weak_ptr<LayerAccountUpdate> weak = std::static_pointer_cast<LayerAccountUpdate>(shared_from_this());
    // Makes the callback for one reply slot. The slot is a reference into `pending`, and the
    // captured shared pointer keeps it valid even if the popup is gone when the reply comes.
    auto reply = [weak, pending](std::optional<int>& slot) {
        return [weak, pending, &slot](int result) {
            slot = result;
            if (auto self = weak.lock()) self->onReply(pending);
        };
    };
    // A false return ends the submit before the profile request goes out.
    if (nickChanged && !Net.onUpdateUserNick(reply(pending->nickResult), texts[Nickname])) {
        utils::showToast(kInvalidText);
        return;
    }
    // Carries the whole profile, changed or not, and is sent even when only the nickname differs.
    if (!Net.onUpdateUserInfo(reply(pending->infoResult), utils::wholeField(game.player, "uid"), gender,
                              texts[Nickname], texts[Signature], password, contact, texts[Address])) {
        utils::showToast(kInvalidText);
        if (nickChanged) Net.updateNickCb = nullptr;  // nothing of this submit is applied
        return;
    }
    NodeEx::setButtonDelayState(submit_, false, kReplyWait);
}

void LayerAccountUpdate::onReply(const std::shared_ptr<Pending>& pending) {
    // Runs once for each reply and returns until all are in. If the nickname's answer comes first,
    // infoResult is still empty and the second call does the work; without a nickname request the
    // profile reply alone is enough.
    if (!pending->infoResult || (pending->nickSent && !pending->nickResult)) return;
    const bool nickAccepted = pending->nickSent && *pending->nickResult >= 1;
    const bool infoAccepted = *pending->infoResult >= 1;
    const Texts& t = pending->texts;
    if (nickAccepted) {
        // The nickname is held under two keys, which have to stay equal.
        game.player["nickname"] = t[Nickname];
        game.player["name"] = t[Nickname];
    }
    if (infoAccepted) {
        game.player["descr"] = t[Signature];
        game.player["gender"] = pending->genderIndex - 1;
        game.player["contact"] = t[Contact];
        game.player["address"] = t[Address];
    }
    // If the profile is accepted but the nickname refused, the record and views are refreshed, no
    // success toast appears and the popup stays open for another try.
    const bool allAccepted = infoAccepted && (!pending->nickSent || nickAccepted);
    if (nickAccepted || infoAccepted) {
        if (allAccepted) utils::showToast(kSavedText);
        if (auto parent = parent_.lock()) parent->updateMyInfo();
        utils::updateMyInfo();
    }
    if (allAccepted) {
        // Cleared only if it still refers to this popup, so a different one registered meanwhile
        // is left alone. The reply callback holds a strong pointer during this call, so the reset
        // cannot destroy the object here.
        if (game.onPopup.get() == this) game.onPopup.reset();
        close();
        return;
    }
    release();
}

void LayerAccountUpdate::release() {
    // The pending delay is cancelled first; left running, it could enable the button in the middle
    // of a later submit.
    if (auto pending = NodeEx::delayBtnSch(*submit_)) NodeEx::clearInterval(*submit_, pending);
    NodeEx::setNodeEnabled(*submit_, true);
    submit_->setOpacity(255);
}
