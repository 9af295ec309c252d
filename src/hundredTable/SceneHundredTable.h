#pragma once
// The hundred-player table scene ("hundredTable.SceneHundredTable", scene name
// "SceneHundredTable"), as far as the connection object needs it: switchScene makes it with no
// parameters, and its constructor makes it the current scene of `game` (1, as the lobby) with
// its main layer as `curLayer`. The table's own screens are built on this; until then its main
// layer is empty.

#include <memory>

#include <engine/Node.h>

#include "MainLayer.h"

class LayerHundredTable : public MainLayer {
public:
    static std::shared_ptr<LayerHundredTable> create();
};

class SceneHundredTable : public engine::Scene {
public:
    static constexpr const char* kName = "SceneHundredTable";

    static std::shared_ptr<SceneHundredTable> create();
    // Registers the scene factory under its module name for switchScene.
    static void registerModule();

    SceneHundredTable();

    // Replaces the main layer by a lobby layer.
    void reload();
    const MainLayerPtr& layer() const { return layer_; }

private:
    void setLayer(MainLayerPtr layer);

    MainLayerPtr layer_;
};
