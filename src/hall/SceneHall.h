#pragma once
// The lobby scene ("hall.SceneHall", scene name "SceneHall"). switchScene makes it with no
// parameters (a parameter record is accepted and ignored). On entering it records the scene
// it came from, becomes the current scene of `game` (1), makes the overlay nodes of `game`,
// builds its main layer `LayerHall` as `curLayer` and starts the lobby music. The back key
// goes to the newest screen of its back-key list.

#include <memory>

#include <engine/Node.h>

#include "hall/BackListenerList.h"
#include "hall/LayerHall.h"

class SceneHall : public engine::Scene, public BackListOwner {
public:
    static constexpr const char* kName = "SceneHall";
    static constexpr const char* kMusic = "audio/game_back.mp3";

    static std::shared_ptr<SceneHall> create();
    // Registers the scene factory under its module name for switchScene.
    static void registerModule();

    SceneHall();

    // Replaces the main layer by a new one (overlays, music and the back-key list stay);
    // nothing when there is no live main layer.
    void reload();
    const std::shared_ptr<LayerHall>& layer() const { return layer_; }
    BackListenerList& backListeners() override { return backList_; }

protected:
    void onEnter() override;
    void onExit() override;

private:
    void buildLayer();

    std::shared_ptr<LayerHall> layer_;
    BackListenerList backList_;
    std::shared_ptr<engine::KeyListener> backKey_;
    bool entered_ = false;
};
