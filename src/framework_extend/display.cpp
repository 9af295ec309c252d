#include "framework_extend/display.h"

#include <map>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace display {
namespace {

std::map<std::string, SceneFactory>& factories() {
    static std::map<std::string, SceneFactory> registry;
    return registry;
}

}  // namespace

void registerScene(const std::string& moduleName, SceneFactory factory) {
    factories()[moduleName] = std::move(factory);
}

bool hasScene(const std::string& moduleName) { return factories().count(moduleName) > 0; }

bool switchScene(const std::string& moduleName, const SceneParams& params) {
    auto it = factories().find(moduleName);
    if (it == factories().end() || !it->second) {
        ENGINE_LOG(Error) << "switchScene: no scene module " << moduleName;
        return false;
    }
    auto scene = it->second(params);
    if (!scene) {
        ENGINE_LOG(Error) << "switchScene: " << moduleName << " made no scene";
        return false;
    }
    engine::Director::instance().replaceScene(std::move(scene));
    return true;
}

void resetScenes() { factories().clear(); }

std::shared_ptr<TTFLabel> newTTFLabel(const std::string& text, float size, const LabelOptions& options) {
    const float f = engine::Director::instance().contentScaleFactor();

    std::string font = options.font;
    if (!font.empty()) {
        std::string file = engine::FileUtils::shared().fullPathForFilename(font);
        if (!file.empty()) font = file;
    }

    auto label = std::make_shared<TTFLabel>(f);
    label->setHorizontalAlignment(options.align);
    label->setVerticalAlignment(options.valign);
    label->setFontName(font);
    label->setFontSize(size * f);
    label->setDimensions({options.dimensions.width * f, options.dimensions.height * f});
    label->setString(text);
    label->setColor(options.color);
    if (options.x && options.y) label->setPosition(*options.x, *options.y);
    label->setScale(1 / f);
    return label;
}

engine::NodePtr addOverlay(engine::Node& scene, int z) {
    engine::NodePtr node = engine::Node::create();
    scene.addChild(node, z);
    return node;
}

}  // namespace display
