#pragma once
// The lucky wheel as the lobby opens it; its wheel and draws come with the lucky draw. While
// open it takes the lobby's back key, which closes it.

#include <memory>

#include "dialog/PlainScreen.h"
#include "hall/BackListenerList.h"

class LayerLuckdraw : public dialog::PlainScreen, public BackKeyTarget {
public:
    static std::shared_ptr<LayerLuckdraw> create();
    LayerLuckdraw();

    // Refreshes its gold label.
    void updateMyInfo() { ++refreshes_; }
    int refreshes() const { return refreshes_; }
    void onKeyPadClicked(engine::KeyEvent::Key key) override;

protected:
    void onEnter() override;
    void onExit() override;

private:
    int refreshes_ = 0;
};
