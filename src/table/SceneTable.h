#pragma once
// The card-table scene ("table.SceneTable", scene name "SceneTable"). It enters one frame
// after the switch that made it; then it becomes the current scene of `game`, creates the
// overlay nodes of `game` and builds the table layer as `curLayer`.

#include <memory>

#include <engine/Node.h>

class LayerTable;

class SceneTable : public engine::Scene {
public:
    static constexpr const char* kName = "SceneTable";

    static std::shared_ptr<SceneTable> create();
    // Registers the scene factory under its module name for switchScene.
    static void registerModule();

    SceneTable();

    // Stops the sound effects and replaces the table layer by a new one (the overlays stay).
    void reload(bool bNotToRequest = false, bool reload = false);
    const std::shared_ptr<LayerTable>& layer() const { return layer_; }

protected:
    void onEnter() override;

private:
    void buildLayer(bool bNotToRequest, bool reload);

    std::shared_ptr<LayerTable> layer_;
    bool entered_ = false;
};
