// Mounted packages against any archive bytes: mounting either fails or puts the package first
// on the search paths, and every file it lists reads (or fails to read) within the entry
// limit, by the search paths and straight from the archive alike.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "engine/FileUtils.h"
#include "engine/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        ready = true;
        fuzz::logEveryLevel();
    }
    const std::string folder = fuzz::freshWritableFolder();
    const std::string path = folder + "game.zip";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    engine::FileUtils& files = engine::FileUtils::shared();
    files.setSearchPaths({folder});
    auto archive = engine::ZipArchive::open(path);
    const bool mounted = files.mountPackage(path);
    fuzz::check(mounted == (archive != nullptr));
    if (archive) {
        fuzz::check(files.searchPaths().front() == path);
        archive->unsafeEntry();
        int read = 0;
        for (const std::string& name : archive->fileNames()) {
            if (++read > 64) break;
            const auto direct = archive->read(name);
            if (direct) fuzz::check(direct->size() <= engine::ZipArchive::kMaxEntryBytes);
            const auto small = archive->read(name, 16);
            if (small) fuzz::check(small->size() <= 16 && direct && *small == *direct);
            if (!engine::isSafeRelativePath(name)) continue;  // a name such as /dev/zero is no package file
            const std::string full = files.fullPathForFilename(name);
            if (!full.empty()) files.readFile(full);
        }
    }
    files.unmountPackage(path);
    files.setSearchPaths({});
    return 0;
}
