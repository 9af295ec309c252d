#include "dialog/LayerUnLoginSettingPwd.h"

std::shared_ptr<LayerUnLoginSettingPwd> LayerUnLoginSettingPwd::create(int kind, engine::NodePtr forgotPopup,
                                                                       engine::NodePtr dimLayer, std::string phone) {
    return std::make_shared<LayerUnLoginSettingPwd>(kind, std::move(forgotPopup), std::move(dimLayer), std::move(phone));
}

LayerUnLoginSettingPwd::LayerUnLoginSettingPwd(int kind, engine::NodePtr forgotPopup, engine::NodePtr dimLayer,
                                               std::string phone)
    : PlainScreen("重设密码\n您当前的帐号是：" + phone), kind_(kind), forgot_(forgotPopup), dim_(dimLayer),
      phone_(std::move(phone)) {}
