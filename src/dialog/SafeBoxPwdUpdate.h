#pragma once
// Changes the bank password: the old one (the server checks it) and the new one typed twice.
// The callback gets nothing when closed or cancelled and 1 after the change.

#include <functional>
#include <memory>
#include <optional>

#include "dialog/PanelPopup.h"

class SafeBoxPwdUpdate : public dialog::PanelPopup {
public:
    using Callback = std::function<void(std::optional<int>)>;
    static std::shared_ptr<SafeBoxPwdUpdate> create(Callback callback);
    explicit SafeBoxPwdUpdate(Callback callback);

private:
    void finish(std::optional<int> result);
    void confirm();

    Callback callback_;
    std::shared_ptr<engine::EditBox> old_, first_, second_;
};
