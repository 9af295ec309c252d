#pragma once
// The password dialog of a private table (record {tableId, needpwd, owner, minVm ...}); the entry it sends comes with the private tables.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/PlainScreen.h"

class LayerPrivateCode : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerPrivateCode> create(nlohmann::json record);
    explicit LayerPrivateCode(nlohmann::json record);
    const nlohmann::json& record() const { return record_; }

private:
    nlohmann::json record_;
};
