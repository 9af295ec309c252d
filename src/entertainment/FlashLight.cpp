#include "entertainment/FlashLight.h"

#include <engine/Json.h>

namespace {
std::string prizeName(const nlohmann::json& prize) {
    if (prize.is_object() && prize.contains("name") && prize["name"].is_string()) return prize["name"].get<std::string>();
    return "";
}
}  // namespace

std::shared_ptr<SpriteFlashLight> SpriteFlashLight::create(nlohmann::json prize, int multiple,
                                                           std::function<void()> onClose) {
    return std::make_shared<SpriteFlashLight>(std::move(prize), multiple, std::move(onClose));
}

SpriteFlashLight::SpriteFlashLight(nlohmann::json prize, int multiple, std::function<void()> onClose)
    : PlainScreen("恭喜获得 " + prizeName(prize), std::move(onClose)), prize_(std::move(prize)), multiple_(multiple) {}
