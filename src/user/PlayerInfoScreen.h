#pragma once
// A big screen that shows a player record (the player card, the own info centre): the lobby
// and the card table hand it account changes through `updateInfo`.

#include <nlohmann/json.hpp>

#include "engine/Node.h"

class PlayerInfoScreen : public engine::Layer {
public:
    virtual void updateInfo(const nlohmann::json& record) { record_ = record; }
    const nlohmann::json& record() const { return record_; }

protected:
    nlohmann::json record_;
};
