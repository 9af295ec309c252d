// The framework's LocalStorage against arbitrary file contents, plain and encrypted: opening
// never fails, a file that is not a JSON map is kept aside as <file>.bad, and the store stays
// usable: a value written is read back by a store opened afresh.
//
// Input: byte 0 the mode (0 plain, 1 encrypted bytes as they are, 2 the rest encrypted with the
// store's key first, so the JSON inside an encrypted file is explored too), then the file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/Base64.h"
#include "engine/FileUtils.h"
#include "engine/Xxtea.h"
#include "tq_framework/LocalStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::logEveryLevel();
    const std::string folder = fuzz::freshWritableFolder();
    const int mode = data[0] % 3;
    const bool encrypted = mode != 0;
    const std::string key = "fuzz-key";
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode == 2) bytes = engine::base64Encode(engine::xxteaEncrypt(bytes, key));
    const std::string file = folder + (encrypted ? "" : tq::LocalStorage::kPlainPrefix) + "store";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    {
        tq::LocalStorage store(folder, "store", encrypted, key);
        const nlohmann::json all = store.getAll();
        fuzz::check(all.is_object());
        fuzz::check(store.keptAside() == engine::FileUtils::shared().exists(file + ".bad"));
        for (const auto& [name, value] : all.items()) fuzz::check(store.get(name) == value || name != tq::LocalStorage::upperKey(name));
        fuzz::check(store.set("probe", {{"n", 1}}));
    }
    tq::LocalStorage again(folder, "store", encrypted, key);
    fuzz::check(!again.keptAside());
    fuzz::check(again.get("PROBE") == nlohmann::json({{"n", 1}}));
    return 0;
}
