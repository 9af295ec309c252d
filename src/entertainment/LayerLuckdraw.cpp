#include "entertainment/LayerLuckdraw.h"

std::shared_ptr<LayerLuckdraw> LayerLuckdraw::create() { return std::make_shared<LayerLuckdraw>(); }

LayerLuckdraw::LayerLuckdraw() : PlainScreen("幸运转盘") {}

void LayerLuckdraw::onKeyPadClicked(engine::KeyEvent::Key key) {
    if (key == engine::KeyEvent::Key::Back) closeScreen();
}

void LayerLuckdraw::onEnter() {
    PlainScreen::onEnter();
    addBackListener(shared_from_this());
}

void LayerLuckdraw::onExit() {
    removeBackListener(this);
    PlainScreen::onExit();
}
