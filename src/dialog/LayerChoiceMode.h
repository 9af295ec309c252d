#pragma once
// The gold market's price-range picker: one button per range of SHOP_JBJY_CONTENT, top to
// bottom. A button hands its 1-based position to the callback and closes the picker; a touch
// outside the panel closes it without a choice.

#include <functional>
#include <memory>

#include "dialog/PanelPopup.h"

class LayerChoiceMode : public dialog::PanelPopup {
public:
    static constexpr engine::Size kPanel{380, 320};
    static constexpr const char* kTitle = "请选择搜索钻石区间";

    using Callback = std::function<void(int position)>;
    static std::shared_ptr<LayerChoiceMode> create(Callback callback);
    explicit LayerChoiceMode(Callback callback);

protected:
    void onOutsideTap() override;

private:
    void addChoices();
    Callback callback_;
};
