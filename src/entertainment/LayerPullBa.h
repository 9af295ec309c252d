#pragma once
// The lobby's slot machine as the broadcast queue sees it: while open it is the child of
// `tipLayer` of `game` under TAG_SLOT_MACHINE and carries its own ticker.

#include <memory>

#include <engine/Node.h>

#include "broadcast/WidgetBroadCast.h"

class LayerPullBa : public engine::Layer {
public:
    static constexpr int TAG_SLOT_MACHINE = 1011;  // also the lucky wheel's tag
    static std::shared_ptr<LayerPullBa> create();

    // Ends an open slot game, refreshes the lobby's player bar and closes.
    void exitLayer();
    // The exit question's stay button; nothing to undo.
    void cancelBack() {}

    WidgetBroadCastPtr pullBaBroad;
};
