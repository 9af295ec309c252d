/*
 * Works through a list of image and sheet entries by rescheduling itself: each pass loads one
 * entry, runs its callback and only then queues the next. The list and its position live in one
 * shared object that the pending scheduler closure keeps alive, so the caller need not hold
 * anything.
 */
#include "tq_framework/AsyncLoader.h"

#include <cstddef>
#include <memory>

#include <engine/Director.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

namespace tq::AsyncLoader {
namespace {

struct Run {
    std::vector<Entry> list;
    std::size_t next = 0;
};

Loaded load(const Entry& entry) {
    Loaded loaded{entry.sheet, entry.image, nullptr, false};
    engine::Renderer* renderer = engine::Director::instance().renderer();
    if (renderer) loaded.texture = renderer->loadTexture(entry.image);
    // A sheet's result rests on its frames alone, so it can succeed with a null texture, while an
    // image needs a texture that is not the placeholder.
    if (entry.sheet.empty())
        loaded.ok = loaded.texture && !loaded.texture->isPlaceholder();
    else
        loaded.ok = engine::SpriteFrameCache::instance().addSpriteFramesWithFile(entry.sheet, entry.image);
    if (!loaded.ok) {
        ENGINE_LOG(Warn) << "AsyncLoader: cannot load " << (entry.sheet.empty() ? entry.image : entry.sheet);
    }
    return loaded;
}

// Loads the next loadable entry on a later pass, then goes on with the rest.
void step(std::shared_ptr<Run> run) {
    while (run->next < run->list.size() && run->list[run->next].image.empty()) {
        ENGINE_LOG(Debug) << "AsyncLoader: entry " << run->next + 1 << " has no image, skipped";
        ++run->next;
    }
    if (run->next == run->list.size()) return;
    engine::Director::instance().scheduler().scheduleOnce(
        [run] {
            // The index moves on before the callback runs, and the entry is moved into a local, so
            // its callback outlives the call.
            const Entry entry = std::move(run->list[run->next++]);
            const Loaded loaded = load(entry);
            if (entry.callback) entry.callback(loaded);
            step(run);
        },
        0);
}

}  // namespace

Entry image(std::string image, Callback callback) { return {"", std::move(image), std::move(callback)}; }

Entry spriteSheet(std::string sheet, std::string image, Callback callback) {
    return {std::move(sheet), std::move(image), std::move(callback)};
}

void loadRes(std::vector<Entry> list) {
    auto run = std::make_shared<Run>();
    run->list = std::move(list);
    step(run);
}

}  // namespace tq::AsyncLoader
