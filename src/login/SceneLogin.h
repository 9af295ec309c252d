#pragma once
// The login scene ("login.SceneLogin", scene name "SceneLogin"). Its constructor makes it the
// current scene of `game` (0) and its main layer `curLayer`; on entering it makes the overlay
// nodes of `game`. The sign-in screens are built on this; until then the main layer is empty.
// The scene keeps the "text" its opener passed, if any: the refusal text of a login that sent
// the player back here.

#include <memory>
#include <string>

#include <engine/Node.h>

#include "MainLayer.h"
#include "framework_extend/display.h"

class LayerLogin : public MainLayer {
public:
    static std::shared_ptr<LayerLogin> create();
};

class SceneLogin : public engine::Scene {
public:
    static constexpr const char* kName = "SceneLogin";

    static std::shared_ptr<SceneLogin> create(const display::SceneParams& params = display::SceneParams::object());
    // Registers the scene factory under its module name for switchScene.
    static void registerModule();

    explicit SceneLogin(const display::SceneParams& params);

    const std::string& text() const { return text_; }
    const std::shared_ptr<LayerLogin>& layer() const { return layer_; }

protected:
    void onEnter() override;

private:
    std::shared_ptr<LayerLogin> layer_;
    std::string text_;
    bool entered_ = false;
};
