#pragma once
// The bank popup (deposit, withdraw, transfer, records); its pages come with the bank.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class LayerMyBank : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerMyBank> create();
    explicit LayerMyBank();
};
