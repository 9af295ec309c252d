#pragma once
// The invite-code popup: a newly invited player types the 8-digit code of the friend who
// invited them and claims the operator's gold reward. The code is checked here before any
// request; the operator answers {status 1, gold} or {status -1, desc}.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialog/PanelPopup.h"
#include "engine/EditBox.h"

namespace dialog {

class LayerShareDialog : public PanelPopup {
public:
    static constexpr std::size_t kCodeLength = 8;
    static constexpr int kWaitingDepth = 990;
    // Runs after a rewarded claim with the gold the operator credited, also when the popup
    // has closed in the meantime.
    using Completion = std::function<void(std::int64_t gold)>;

    static std::shared_ptr<LayerShareDialog> create(Completion completion);
    explicit LayerShareDialog(Completion completion);

    void shareReceive(const std::string& text);
    void closePopup();

    // --- what tests read ---
    std::shared_ptr<engine::EditBox> field() const { return field_; }
    std::shared_ptr<engine::Button> claimButton() const { return claim_; }
    std::shared_ptr<engine::Button> cancelButton() const { return cancel_; }
    std::shared_ptr<engine::Button> closeButton() const { return close_; }
    const std::string& typed() const { return typed_; }

private:
    void build();
    void removeWaiting();

    Completion completion_;
    std::string typed_;
    std::shared_ptr<engine::EditBox> field_;
    std::shared_ptr<engine::Button> claim_, cancel_, close_;
};

}  // namespace dialog
