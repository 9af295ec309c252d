#pragma once
// The invite page of the task screen: the invite rewards, copying the invitation to the
// clipboard, the share sheet, and on the main channel the invite-code popup until a code was
// rewarded on this device. Popups open on the screen that holds the page.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Button.h"
#include "engine/Node.h"

class InvitePage : public engine::Node {
public:
    static constexpr int kMainChannel = 10000;
    static constexpr int kPopupDepth = 999;

    static std::shared_ptr<InvitePage> create(engine::Size content, std::weak_ptr<engine::Node> screen);
    explicit InvitePage(std::weak_ptr<engine::Node> screen);

    // The reward toast: the same text whatever gold the operator credited.
    static constexpr const char* kRewardText = "答谢好友成功,系统赠送您50000金币";

    void openCodePopup();
    void copyInvite();
    void openShare();

    // --- what tests read ---
    std::shared_ptr<engine::Button> codeButton() const { return codeButton_; }  // null when not built
    std::shared_ptr<engine::Button> copyButton() const { return copy_; }
    std::shared_ptr<engine::Button> shareButton() const { return share_; }

private:
    void build(engine::Size content);

    std::weak_ptr<engine::Node> screen_;
    std::shared_ptr<engine::Button> codeButton_, copy_, share_;
};
