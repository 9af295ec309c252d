// Entry point of the desktop client.

#include <cstdio>

#include "engine/DesktopApp.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Node.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = engine::parseAppOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "client: %s\n%s", error.c_str(), engine::kAppUsage);
        return 2;
    }
    return engine::runDesktopApp(*options, [](engine::Director& director) {
        // A plain screen until the game's own screens are wired in.
        auto scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create({20, 70, 50, 255}));
        auto title = engine::Label::create("三张牌 client", "", 40);
        title->setPosition(director.designSize().width / 2, director.designSize().height / 2);
        scene->addChild(title);
        director.runWithScene(scene);
    });
}
