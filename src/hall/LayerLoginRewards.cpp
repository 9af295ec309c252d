#include "hall/LayerLoginRewards.h"

std::shared_ptr<LayerLoginRewards> LayerLoginRewards::create(int days, dialog::Step onClose) {
    return std::make_shared<LayerLoginRewards>(days, std::move(onClose));
}

LayerLoginRewards::LayerLoginRewards(int days, dialog::Step onClose)
    : PlainScreen("每日签到", std::move(onClose)), days_(days) {}

void LayerLoginRewards::onKeyPadClicked(engine::KeyEvent::Key key) {
    if (key == engine::KeyEvent::Key::Back) closeScreen();
}

void LayerLoginRewards::onEnter() {
    PlainScreen::onEnter();
    addBackListener(shared_from_this());
}

void LayerLoginRewards::onExit() {
    removeBackListener(this);
    PlainScreen::onExit();
}
