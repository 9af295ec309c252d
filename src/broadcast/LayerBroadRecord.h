#pragma once
// The horn dialog with the list of recent broadcasts. While shown it is `onPopup` of `game`;
// the broadcast queue tells it of every broadcast shown with updateRecord().

#include <memory>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

class LayerBroadRecord : public engine::Layer {
public:
    static constexpr std::size_t MAX_ITEMS = 20;
    static std::shared_ptr<LayerBroadRecord> create();

    // Puts the newest entry of `broadRecord` of `game` at the top of the list, dropping the
    // last item when the list already holds MAX_ITEMS.
    void updateRecord();

    const nlohmann::json& items() const { return items_; }  // newest first

private:
    nlohmann::json items_ = nlohmann::json::array();
};
