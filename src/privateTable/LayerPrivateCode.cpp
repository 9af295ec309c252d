#include "privateTable/LayerPrivateCode.h"

std::shared_ptr<LayerPrivateCode> LayerPrivateCode::create(nlohmann::json record) { return std::make_shared<LayerPrivateCode>(std::move(record)); }

LayerPrivateCode::LayerPrivateCode(nlohmann::json record) : PlainScreen("请输入房间密码"), record_(std::move(record)) {}
