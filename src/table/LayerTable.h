#pragma once
// The card table's main layer, as far as the modules outside the card table need it. Built
// from the table snapshot that the table-entry reply left in `game`.

#include <memory>
#include <optional>

#include "MainLayer.h"

class LayerTable : public MainLayer {
public:
    // The arguments are passed on by the scene's rebuild and are not used.
    static std::shared_ptr<LayerTable> create(bool bNotToRequest = false, bool reload = false);
    LayerTable();

    void updatePlayerNetState(int location, bool add = false) override;
    // Run by the back key: clears the offer slots of `game` before the popups close.
    void cleanTip();

    int curVmIndex = 1;                // current bet-step index
    std::optional<int> lastVmIndex;    // previous bet-step index

protected:
    void onEnter() override;

private:
    bool readyScheduled_ = false;
};
