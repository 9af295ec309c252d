#pragma once
// The diamond goods popup of a channel's native payment; its goods come with that payment.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class LayerThirdDiamond : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerThirdDiamond> create(std::string paySource);
    explicit LayerThirdDiamond(std::string paySource);
    const std::string& paySource() const { return source_; }

private:
    std::string source_;
};
