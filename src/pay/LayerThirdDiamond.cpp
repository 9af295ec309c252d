#include "pay/LayerThirdDiamond.h"

std::shared_ptr<LayerThirdDiamond> LayerThirdDiamond::create(std::string paySource) { return std::make_shared<LayerThirdDiamond>(std::move(paySource)); }

LayerThirdDiamond::LayerThirdDiamond(std::string paySource) : PlainScreen("购买钻石"), source_(std::move(paySource)) {}
