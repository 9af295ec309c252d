#pragma once
// The forgotten-password popup as the login form opens it (with the form's dim layer and the
// login layer); its phone check and new password come with the password reset. Closing it
// shows the dim layer again.

#include <memory>

#include "dialog/PlainScreen.h"

class LayerPwdForgot : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerPwdForgot> create(engine::NodePtr dimLayer, engine::NodePtr loginLayer);
    LayerPwdForgot(engine::NodePtr dimLayer, engine::NodePtr loginLayer);

private:
    std::weak_ptr<engine::Node> dim_, login_;
};
