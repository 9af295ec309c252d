#include "login/LayerPwdForgot.h"

std::shared_ptr<LayerPwdForgot> LayerPwdForgot::create(engine::NodePtr dimLayer, engine::NodePtr loginLayer) {
    return std::make_shared<LayerPwdForgot>(std::move(dimLayer), std::move(loginLayer));
}

LayerPwdForgot::LayerPwdForgot(engine::NodePtr dimLayer, engine::NodePtr loginLayer)
    : PlainScreen("忘记密码"), dim_(dimLayer), login_(loginLayer) {
    std::weak_ptr<engine::Node> dim = dim_;
    setCloseStep([dim] {
        if (auto layer = dim.lock()) layer->setVisible(true);
    });
}
