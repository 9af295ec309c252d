#pragma once
// The card-table scene ("table.SceneTable", scene name "SceneTable"). It enters one frame
// after the switch that made it; then it becomes the current scene of `game`, creates the
// overlay nodes of `game`, builds the table layer as `curLayer` and starts the table music.
// Leaving it stops the sound effects and forgets the table level.

#include <memory>

#include <engine/Node.h>

class LayerTable;

class SceneTable : public engine::Scene {
public:
    static constexpr const char* kName = "SceneTable";
    static constexpr const char* kMusic = "audio/game_back2.mp3";

    static std::shared_ptr<SceneTable> create();
    // Registers the scene factory under its module name for switchScene.
    static void registerModule();

    SceneTable();

    // Stops the sound effects and replaces the table layer by a new one built from what
    // `game` holds now (the overlays stay). The arguments are passed on and not used.
    void reload(bool bNotToRequest = false, bool reload = false);
    const std::shared_ptr<LayerTable>& layer() const { return layer_; }

    // Forwarded to the table layer when there is one.
    void updateMyInfo();
    void updatePlayerBtnImg(int location);
    void reEntry();
    // Lets the table layer go (nobody calls it at present).
    void clean();

protected:
    void onEnter() override;
    void onExit() override;

private:
    void buildLayer(bool bNotToRequest, bool reload);
    void dropLayer();

    std::shared_ptr<LayerTable> layer_;
    bool entered_ = false;
};
