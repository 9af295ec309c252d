/*
 * Builds one button per price range and passes on the 1-based position of the one tapped. The
 * buttons are added in create and not in the constructor, because their handlers hold a weak
 * reference to the picker, which can be had only once a shared_ptr owns it.
 */
#include "dialog/LayerChoiceMode.h"

#include <string>

#include "config_extend.h"
#include "dialog/DialogFrame.h"

std::shared_ptr<LayerChoiceMode> LayerChoiceMode::create(Callback callback) {
    auto picker = std::make_shared<LayerChoiceMode>(std::move(callback));
    picker->addChoices();
    return picker;
}

LayerChoiceMode::LayerChoiceMode(Callback callback) : PanelPopup(kPanel, kTitle), callback_(std::move(callback)) {
    setName("choiceMode");
    addCloseButton([this] { removeFromParent(); });
}

void LayerChoiceMode::addChoices() {
    // Centres run down from 232 in steps of 56, so the third button sits at 232 - 2 * 56 = 120.
    constexpr float kTop = 232, kStep = 56;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    for (std::size_t i = 0; i < SHOP_JBJY_CONTENT.size(); ++i) {
        const int position = static_cast<int>(i) + 1;
        addButton(std::string(SHOP_JBJY_CONTENT[i].info), {kPanel.width / 2, kTop - kStep * static_cast<float>(i)},
                  {240, 46},
                  [weak, position] {
                      auto self = std::dynamic_pointer_cast<LayerChoiceMode>(weak.lock());
                      if (!self) return;
                      // self keeps the picker alive through its own removal; the callback is
                      // copied out and runs after the picker has left its parent.
                      auto callback = self->callback_;
                      self->removeFromParent();
                      if (callback) callback(position);
                  },
                  "choice" + std::to_string(position));
    }
}

void LayerChoiceMode::onOutsideTap() { removeFromParent(); }
