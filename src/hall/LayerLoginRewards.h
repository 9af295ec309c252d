#pragma once
// The daily sign-in popup (days signed in a row, and the step to run when it closes); its
// prize wheel comes with the sign-in. While open it takes the lobby's back key, which closes it.

#include <memory>

#include "dialog/PlainScreen.h"
#include "hall/BackListenerList.h"

class LayerLoginRewards : public dialog::PlainScreen, public BackKeyTarget {
public:
    static std::shared_ptr<LayerLoginRewards> create(int days, dialog::Step onClose);
    LayerLoginRewards(int days, dialog::Step onClose);

    int days() const { return days_; }
    void onKeyPadClicked(engine::KeyEvent::Key key) override;

protected:
    void onEnter() override;
    void onExit() override;

private:
    int days_;
};
