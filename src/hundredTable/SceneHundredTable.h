#pragma once
// The hundred-player table scene ("hundredTable.SceneHundredTable", scene name
// "SceneHundredTable"). Its constructor records the scene it came from, makes itself the
// current scene of `game` (1, as the lobby: shared code treats this table like the lobby),
// makes the overlay nodes of `game` and builds the table layer as `curLayer`.
//
// The back key goes to the newest target of the scene's back-key list; the table layer
// answers the key on its own as well. `reload` puts a lobby layer in the table's place inside
// this same scene, as the connection object asks when a card-table game end reaches a main
// layer without seats.

#include <memory>

#include <engine/Node.h>

#include "MainLayer.h"
#include "hall/BackListenerList.h"
#include "hundredTable/LayerHundredTable.h"

class SceneHundredTable : public engine::Scene, public BackListOwner {
public:
    static constexpr const char* kName = "SceneHundredTable";

    static std::shared_ptr<SceneHundredTable> create();
    // Registers the scene factory under its module name for switchScene.
    static void registerModule();

    SceneHundredTable();

    // Replaces the main layer by a lobby layer; nothing when there is no live main layer.
    void reload();
    void updateMyInfo();
    void reEntry() {}
    void updatePlayerBtnImg(int location) { (void)location; }

    const MainLayerPtr& layer() const { return layer_; }
    std::shared_ptr<LayerHundredTable> bankerTableLayer() const;
    BackListenerList& backListeners() override { return backList_; }

protected:
    void onEnter() override;
    void onExit() override;

private:
    void setLayer(MainLayerPtr layer);

    MainLayerPtr layer_;
    std::weak_ptr<LayerHundredTable> tableLayer_;
    BackListenerList backList_;
    std::shared_ptr<engine::KeyListener> backKey_;
    bool built_ = false;
};
