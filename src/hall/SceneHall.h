#pragma once
// The lobby scene ("hall.SceneHall", scene name "SceneHall"). switchScene makes it with no
// parameters (a parameter record is accepted and ignored). On entering it becomes the current
// scene of `game` (1), makes the overlay nodes of `game` and builds its main layer `LayerHall`
// as `curLayer`. The lobby's own screens are built on this; until then its main layer is empty.

#include <memory>
#include <optional>

#include <engine/Node.h>

#include "MainLayer.h"

class LayerHall : public MainLayer {
public:
    static std::shared_ptr<LayerHall> create();

    void entryTable(std::optional<int> tableLevel = std::nullopt,
                    std::optional<long long> tableId = std::nullopt) override;
    // The lobby's table entry, also used without a lobby (the login reply): no level means the
    // one the player's gold allows; a level the gold check blocks puts tableLevel of `game`
    // back to that one and sends nothing; otherwise the plain table entry goes out.
    static void enterTable(std::optional<int> tableLevel, std::optional<long long> tableId);
    void addUpdateAnim() override;
};

class SceneHall : public engine::Scene {
public:
    static constexpr const char* kName = "SceneHall";

    static std::shared_ptr<SceneHall> create();
    // Registers the scene factory under its module name for switchScene.
    static void registerModule();

    SceneHall();

    // Replaces the main layer by a new one (the overlays stay).
    void reload();
    const std::shared_ptr<LayerHall>& layer() const { return layer_; }

protected:
    void onEnter() override;

private:
    void buildLayer();

    std::shared_ptr<LayerHall> layer_;
    bool entered_ = false;
};
