/*
 * Finds or draws the art folder and makes it the source of sprite frames for as long as a
 * ScopedArtSet lives. The folder is looked up once per process. The object changes the shared
 * search paths, resource reader and frame cache, and its destructor undoes this, so two of them
 * should not overlap.
 */
#include "support/ArtSet.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/FileUtils.h"
#include "engine/Resources.h"
#include "engine/ScratchFolder.h"
#include "engine/Sprite.h"
#include "support/BuildPaths.h"

namespace test_support {

namespace {

// The set the build drew (its stamp is written last), else one drawn now for this process.
std::string findOrDrawArtSet() {
    const std::string built = std::string(ART_SET_DIR) + "/";
    if (std::filesystem::exists(built + ".art-drawn")) return built;
    static scratch::ScratchFolder folder;
    // Only exit status 0 counts as drawn; otherwise the empty string is returned and no search
    // path is added.
    const bool drawn = !folder.path().empty() &&
                       std::system((std::string(ART_TOOL) + " '" + folder.path() + "' >/dev/null").c_str()) == 0;
    return drawn ? folder.path() : std::string();
}

}  // namespace

const std::string& artSetFolder() {
    static const std::string folder = findOrDrawArtSet();
    return folder;
}

ScopedArtSet::ScopedArtSet(const std::string& folder) : folder_(folder) {
    auto& files = engine::FileUtils::shared();
    // Frames cached by earlier code would otherwise be found in place of this folder's.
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
    // Removes just this folder, so paths added by others in the meantime stay.
    std::erase(paths, folder_);
    engine::FileUtils::shared().setSearchPaths(paths);
}

void ScopedArtSet::loadTableAtlases() const {
    for (const char* atlas : {"texture/cards", "texture/chips", "texture/table/tables"})
        engine::SpriteFrameCache::instance().addSpriteFramesWithFile(std::string(atlas) + ".plist",
                                                                    std::string(atlas) + ".png");
}

}  // namespace test_support
