#pragma once
// Asks for the bank password before a withdrawal of `gold`. The callback gets nothing when
// closed and 1 after the withdrawal; "忘记密码" hands it on to the SMS reset.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "dialog/PanelPopup.h"

class SafeBoxWithdrawPwd : public dialog::PanelPopup {
public:
    using Callback = std::function<void(std::optional<int>)>;
    static constexpr int kDepth = 999;
    static std::shared_ptr<SafeBoxWithdrawPwd> create(std::int64_t gold, Callback callback);
    SafeBoxWithdrawPwd(std::int64_t gold, Callback callback);

private:
    void confirm();
    void forgot();

    std::int64_t gold_;
    Callback callback_;
    std::shared_ptr<engine::EditBox> field_;
};
