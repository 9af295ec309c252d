#pragma once
// `AsyncLoader`: loads images and sprite sheets one after the other on the frame loop. Each
// entry loads on a later scheduler pass than the call, and only after the entry before it has
// finished and had its callback; a failed entry is reported to its callback like a loaded one
// and the loads go on.
//
//   image entry   the image as a texture of the director's renderer (cached by path)
//   sheet entry   the frames of the sheet description into the sprite-frame cache, on the
//                 given image, and that image as a texture
//
// An entry without an image is skipped. Without a renderer no texture can load: an image
// entry then fails, a sheet entry still adds its frames (textures load when first drawn).

#include <functional>
#include <string>
#include <vector>

#include <engine/Renderer.h>

namespace tq::AsyncLoader {

struct Loaded {
    std::string sheet;  // the sheet description ("" for an image entry)
    std::string image;
    engine::TexturePtr texture;  // null without a renderer
    bool ok = false;  // the image was found (image entry) / the frames were read (sheet entry)
};
using Callback = std::function<void(const Loaded&)>;

struct Entry {
    std::string sheet;  // empty: an image entry
    std::string image;
    Callback callback;
};

Entry image(std::string image, Callback callback = {});
Entry spriteSheet(std::string sheet, std::string image, Callback callback = {});

void loadRes(std::vector<Entry> list);

}  // namespace tq::AsyncLoader
