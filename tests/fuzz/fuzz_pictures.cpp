// Picture files against any bytes, as a downloaded avatar arrives: the header is read first,
// and only a PNG or JPEG within the size limits reaches the decoder; what decodes has the size
// its header states, and everything else gives a placeholder of the wanted size.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/Backend.h"
#include "engine/PictureHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        ready = true;
        fuzz::logEveryLevel();
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto header = engine::readPictureHeader(bytes);
    if (header) fuzz::check(header->width > 0 && header->height > 0);

    const std::string path = fuzz::freshWritableFolder() + "avatar.png";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    auto renderer = engine::makeHeadlessRenderer(engine::RenderSettings{});
    const engine::Size wanted{33, 44};
    auto texture = renderer->loadTexture(path, wanted);
    fuzz::check(texture != nullptr);
    if (!header || !engine::withinPictureLimits(*header)) {
        fuzz::check(texture->isPlaceholder());
        fuzz::check(texture->pixelSize() == wanted);
    } else if (!texture->isPlaceholder()) {
        fuzz::check(texture->pixelSize() ==
                    engine::Size(static_cast<float>(header->width), static_cast<float>(header->height)));
    }
    return 0;
}
