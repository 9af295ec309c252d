#include "support/ArtSet.h"

#include <cstdlib>
#include <optional>

#include "engine/FileUtils.h"
#include "engine/Resources.h"
#include "engine/ScratchFolder.h"
#include "engine/Sprite.h"

namespace test_support {

const std::string& artSetFolder() {
    static scratch::ScratchFolder folder;
    static const bool drawn =
        !folder.path().empty() &&
        std::system((std::string(ART_TOOL) + " '" + folder.path() + "' >/dev/null").c_str()) == 0;
    static const std::string none;
    return drawn ? folder.path() : none;
}

ScopedArtSet::ScopedArtSet(const std::string& folder) : folder_(folder) {
    auto& files = engine::FileUtils::shared();
    engine::SpriteFrameCache::instance().removeAll();
    if (!folder_.empty()) files.addSearchPath(folder_);
    engine::resources::setReader([&files](const std::string& path) -> std::optional<std::string> {
        const std::string full = files.fullPathForFilename(path);
        if (full.empty()) return std::nullopt;
        return files.readFile(full);
    });
}

ScopedArtSet::~ScopedArtSet() {
    engine::resources::setReader(nullptr);
    engine::SpriteFrameCache::instance().removeAll();
    if (folder_.empty()) return;
    auto paths = engine::FileUtils::shared().searchPaths();
    std::erase(paths, folder_);
    engine::FileUtils::shared().setSearchPaths(paths);
}

void ScopedArtSet::loadTableAtlases() const {
    for (const char* atlas : {"texture/cards", "texture/chips", "texture/table/tables"})
        engine::SpriteFrameCache::instance().addSpriteFramesWithFile(std::string(atlas) + ".plist",
                                                                    std::string(atlas) + ".png");
}

}  // namespace test_support
