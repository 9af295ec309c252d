#pragma once
// The new password after an SMS check while logged in: kind 1 the bank password (sent with
// the typed code in the old-password field), kind 2 the account password (sent with the code
// behind the profile, after the own profile was fetched so the update keeps it).
// The callback gets nothing when the popup is closed and 2 after the reset.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialog/PanelPopup.h"

class LayerSettingPwd : public dialog::PanelPopup {
public:
    using Callback = std::function<void(std::optional<int>)>;
    static constexpr int kBank = 1;
    static constexpr int kAccount = 2;
    static constexpr int kDepth = 1999;

    static std::shared_ptr<LayerSettingPwd> create(int kind, Callback callback, std::string code);
    LayerSettingPwd(int kind, Callback callback, std::string code);

private:
    void confirm();
    void succeeded();
    void close();

    int kind_;
    Callback callback_;
    std::string code_;
    std::shared_ptr<engine::EditBox> field_;
};
