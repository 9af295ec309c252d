#pragma once
// The bank's result notice: a text and one button. The button, the close button and a tap
// outside the panel close it; closing calls the callback with the result value given.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialog/PanelPopup.h"

class LayerSafeBoxDialog : public dialog::PanelPopup {
public:
    using Callback = std::function<void(std::optional<int>)>;
    static std::shared_ptr<LayerSafeBoxDialog> create(Callback cb, const std::string& tips,
                                                      std::optional<int> ret = std::nullopt);
    LayerSafeBoxDialog(Callback cb, const std::string& tips, std::optional<int> ret);

protected:
    void onOutsideTap() override { closeNotice(); }

private:
    void closeNotice();

    Callback cb_;
    std::optional<int> ret_;
    bool closed_ = false;
};
