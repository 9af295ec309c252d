// Opens the key-value store on arbitrary file contents, plain and encrypted, and uses it:
// whatever the file holds, opening never crashes, an unreadable file is kept aside, and the
// store stays usable afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "libs/GameState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::freshWritableFolder() + "store.txt";
    const bool encrypted = size > 0 && (data[0] & 1);
    for (int pass = 0; pass < 2; ++pass) {
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".bad");
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        GameState store = encrypted || pass == 1 ? GameState(path, GameState::storeSecret()) : GameState(path);
        (void)store.getAll();
        if (!store.set("probe", 1)) std::abort();
        if (store.get("probe") != 1) std::abort();
    }
    return 0;
}
