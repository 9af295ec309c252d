#pragma once
// The own profile edit: nickname, signature, contact, address and gender, checked here and
// sent to the game server. The popup edits the list of four texts it is given (the info
// centre's), keystroke by keystroke, so the next popup starts from what was last typed.
//
// A changed nickname goes as its own request before the profile request. The popup waits for
// every reply it asked for (the submit button is off meanwhile), applies to the player record
// only what the server accepted, and closes only when all of it was accepted.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <engine/CheckBox.h>
#include <engine/EditBox.h>

#include "dialog/DialogFrame.h"

class ProfileView;

class LayerAccountUpdate : public dialog::DialogFrame {
public:
    // nickname, signature, contact, address
    using Texts = std::array<std::string, 4>;
    enum Field { Nickname, Signature, Contact, Address };

    static constexpr engine::Size kPanelSize{420, 310};
    static constexpr int kMinNickWidth = 4, kMaxNickWidth = 14;
    static constexpr std::size_t kMaxContactBytes = 13;
    static constexpr int kFemale = 1, kMale = 2;  // gender index; the record holds index - 1
    // Without a reply the submit button comes back after this long.
    static constexpr double kReplyWait = 10;
    static constexpr const char* kUnchangedText = "个人信息未修改！";
    static constexpr const char* kSavedText = "修改个人信息成功！";
    static constexpr const char* kInvalidText = "输入内容含有无效字符";

    static std::shared_ptr<LayerAccountUpdate> create(std::shared_ptr<ProfileView> parent,
                                                      std::shared_ptr<Texts> texts = nullptr);
    LayerAccountUpdate(std::shared_ptr<ProfileView> parent, std::shared_ptr<Texts> texts);

    // The submit: normalises the list, checks it and sends what changed.
    void updateAccount(Texts& texts, int genderIndex);

    const std::shared_ptr<Texts>& texts() const { return texts_; }
    int genderIndex() const { return gender_; }
    std::shared_ptr<engine::EditBox> box(Field field) const { return boxes_[field]; }
    std::shared_ptr<engine::CheckBox> genderBox(int index) const { return index == kMale ? male_ : female_; }
    std::shared_ptr<engine::Button> submitButton() const { return submit_; }
    std::shared_ptr<engine::Button> closeButton() const { return close_; }

private:
    struct Pending;
    void build();
    void selectGender(int index);
    void onReply(const std::shared_ptr<Pending>& pending);
    void release();

    std::weak_ptr<ProfileView> parent_;
    std::shared_ptr<Texts> texts_;
    std::array<std::shared_ptr<engine::EditBox>, 4> boxes_;
    std::shared_ptr<engine::CheckBox> female_, male_;
    std::shared_ptr<engine::Button> submit_, close_;
    int gender_ = kFemale;
    bool selecting_ = false;
    engine::ActionPtr replyWait_;
};
