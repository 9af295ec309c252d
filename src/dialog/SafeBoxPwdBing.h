#pragma once
// Sets the first bank password (typed twice). The callback gets nothing when closed or
// cancelled and 1 after the password was set.

#include <functional>
#include <memory>
#include <optional>

#include "dialog/PanelPopup.h"

class SafeBoxPwdBing : public dialog::PanelPopup {
public:
    using Callback = std::function<void(std::optional<int>)>;
    static std::shared_ptr<SafeBoxPwdBing> create(Callback callback);
    explicit SafeBoxPwdBing(Callback callback);

private:
    void finish(std::optional<int> result);
    void confirm();

    Callback callback_;
    std::shared_ptr<engine::EditBox> first_, second_;
};
