#include "hall/ShopWidgets.h"

#include <engine/Json.h>

#include "utils/PlayerValues.h"

namespace shop {

std::int64_t whole(const nlohmann::json& record, const char* field) {
    return utils::wholeField(record, field).value_or(0);
}

std::string textOf(const nlohmann::json& record, const char* name) {
    if (!record.is_object()) return "";
    const auto it = record.find(name);
    if (it == record.end() || it->is_null()) return "";
    return it->is_string() ? it->get<std::string>() : engine::jsonText(*it);
}

std::shared_ptr<display::TTFLabel> label(const std::string& text, float size, engine::Vec2 at, engine::Vec2 anchor,
                                         engine::Color3B colour) {
    display::LabelOptions options;
    options.color = colour;
    auto l = display::newTTFLabel(text, size, options);
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    return l;
}

std::shared_ptr<engine::Button> pushButton(const std::string& image, const std::string& title, engine::Size size,
                                           const std::string& name, std::function<void()> onTap) {
    auto button = engine::Button::create(image);
    button->setScale9Enabled(true);
    button->setContentSize(size);
    if (!title.empty()) {
        button->setTitleText(title);
        button->setTitleFontSize(size.height >= 44 ? 22 : 18);
    }
    button->setName(name);
    std::weak_ptr<engine::Button> weak = button;
    button->setTouchCallback([weak](engine::Widget&, engine::Widget::TouchEventType type) {
        auto b = weak.lock();
        if (!b || !b->isEnabled()) return;
        const bool held =
            type == engine::Widget::TouchEventType::Began || type == engine::Widget::TouchEventType::Moved;
        b->setOpacity(held ? 180 : 255);
    });
    if (onTap) button->setClickCallback([onTap = std::move(onTap)](engine::Widget&) { onTap(); });
    return button;
}

bool completed(const engine::HttpResponse& event) {
    return event.outcome == engine::HttpResponse::Outcome::Completed && event.status == 200;
}

}  // namespace shop
