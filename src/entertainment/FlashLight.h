#pragma once
// The single-prize popup (SpriteFlashLight): the prize won and its multiple; closing it runs
// the callback. For now a plain box with the prize's name.

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class SpriteFlashLight : public dialog::PlainScreen {
public:
    static std::shared_ptr<SpriteFlashLight> create(nlohmann::json prize, int multiple, std::function<void()> onClose);
    SpriteFlashLight(nlohmann::json prize, int multiple, std::function<void()> onClose);

    const nlohmann::json& prize() const { return prize_; }
    int multiple() const { return multiple_; }

private:
    nlohmann::json prize_;
    int multiple_;
};
