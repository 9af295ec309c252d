/*
 * Builds an on/off check box from two images, with built-in ones standing in for empty names.
 */
#include "components/UITools.h"

#include "engine/Audio.h"

namespace UITools {

std::shared_ptr<engine::CheckBox> addCheckBox(const std::string& imgOn, const std::string& imgOff,
                                              std::function<void(bool on)> cb, bool isOn, engine::Node* parent) {
    const std::string on = imgOn.empty() ? kCheckBoxOnImage : imgOn;
    const std::string off = imgOff.empty() ? kCheckBoxOffImage : imgOff;
    engine::CheckBoxImages images;
    images.on = images.onPressed = images.onDisabled = on;
    images.off = images.offPressed = images.offDisabled = off;

    auto box = engine::CheckBox::create(images);
    // Set before the callback is attached, so the starting state isn't reported to cb.
    box->setSelected(isOn);
    box->setSelectionCallback([cb = std::move(cb)](engine::CheckBox&, bool selected) {
        // Effects stop before cb runs, so a sound that cb starts isn't cut off.
        if (!selected) engine::Audio::shared().stopAllEffects();
        if (cb) cb(selected);
    });
    if (parent) parent->addChild(box);
    return box;
}

}  // namespace UITools
