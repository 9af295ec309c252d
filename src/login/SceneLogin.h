#pragma once
// The login scene ("login.SceneLogin", scene name "SceneLogin"). Its constructor records the
// scene it came from, makes it the current scene of `game` (0) and builds its main layer, the
// login form `LayerLogin`, as `curLayer`; on entering it makes the overlay nodes of `game`
// (popups, alerts, toasts; no animation node). The scene keeps the "text" its opener passed,
// if any: the refusal text of a login that sent the player back here.

#include <memory>
#include <string>

#include <engine/Node.h>

#include "framework_extend/display.h"
#include "login/LayerLogin.h"

class SceneLogin : public engine::Scene {
public:
    static constexpr const char* kName = "SceneLogin";

    static std::shared_ptr<SceneLogin> create(const display::SceneParams& params = display::SceneParams::object());
    // Registers the scene factory under its module name for switchScene.
    static void registerModule();

    explicit SceneLogin(const display::SceneParams& params);

    const std::string& text() const { return text_; }
    const std::shared_ptr<LayerLogin>& layer() const { return layer_; }
    // The login scene has nothing to rebuild.
    void reload() {}

protected:
    void onEnter() override;

private:
    std::shared_ptr<LayerLogin> layer_;
    std::string text_;
    bool entered_ = false;
};
