/*
 * Saves HTTP replies to disk and puts pictures on sprites. A sprite's request runs from
 * loadCheckRemote through loadRemote and loadImage to download, and a stage answers early when it
 * can: with a local file, an address already asked for or a usable cache file. Results come back
 * through callbacks wrapped on the way, and a sprite may be gone by the time its image arrives.
 * The remembered addresses sit in one shared table without a lock, so calls and completions have
 * to stay on one thread.
 */
#include "framework_extend/network.h"

#include <map>
#include <random>
#include <utility>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Md5.h"
#include "engine/ZipArchive.h"
#include "framework_extend/fs.h"
#include "tq_framework/net/HTTP.h"

namespace network {
namespace {

constexpr const char* kFlush = "#flush";

// The raw pointer is only a lookup key and is not dereferenced; the weak pointer beside it tells
// whether the sprite at that address is still the one that asked.
struct State {
    std::function<int()> draw;
    // The last remote address (its digest) each sprite asked for.
    std::map<const engine::Sprite*, std::pair<std::weak_ptr<engine::Sprite>, std::string>> keys;
};

State& state() {
    static State s;
    return s;
}

// Both ends of the range are included. A draw set through setRandomDraw replaces the generator and
// is taken as it is, without a range check.
int drawPercent() {
    if (state().draw) return state().draw();
    static std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<int>(1, 100)(random);
}

bool isRemote(const std::string& url) {
    return url.find("http://") != std::string::npos || url.find("https://") != std::string::npos;
}

// Whether an image file gives a real texture: the renderer's cache decides when there is
// one; without a renderer, a file that can be found counts.
bool imageLoads(const std::string& path) {
    if (engine::Renderer* renderer = engine::Director::instance().renderer()) {
        engine::TexturePtr texture = renderer->loadTexture(path);
        return texture && !texture->isPlaceholder();
    }
    return !engine::FileUtils::shared().fullPathForFilename(path).empty();
}

std::string fieldText(const nlohmann::json& value, const char* absent) {
    if (value.is_null()) return absent;
    if (value.is_string()) return value.get<std::string>();
    return engine::jsonText(value);
}

// The remembered key of a sprite; entries of sprites that are gone are dropped on the way.
std::string& rememberedKey(const std::shared_ptr<engine::Sprite>& sprite) {
    auto& keys = state().keys;
    for (auto it = keys.begin(); it != keys.end();) {
        // erase gives the following entry, so the loop moves on exactly once in either case. The
        // sweep has to come before the lookup: a new sprite can be allocated at the address of a
        // dead one, and would otherwise inherit its key and have its first request ignored as a
        // repeat.
        it = it->second.first.expired() ? keys.erase(it) : std::next(it);
    }
    // A sprite not seen before gets an entry with an empty text, which equals no MD5 digest, so
    // its first address counts as new.
    auto& entry = keys[sprite.get()];
    entry.first = sprite;
    return entry.second;
}

}  // namespace

std::string cachedir__() { return engine::FileUtils::shared().writablePath() + "__networkcache/"; }

void install() {
    const std::string folder = cachedir__();
    if (!fs::exists(folder)) fs::mkdir(folder);
}

engine::HttpTransferId download(const std::string& url, const std::string& savePath, DownloadCallback cb,
                                ProgressCallback progressCb, ErrorCallback errorCb) {
    const auto slash = savePath.rfind('/');
    if (slash != std::string::npos) {
        // Keeps the final slash: "a/b/c.png" gives "a/b/". A path without a slash names no folder
        // and skips this step.
        const std::string folder = savePath.substr(0, slash + 1);
        if (!fs::exists(folder)) fs::mkdir(folder);
    }

    engine::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = DOWNLOAD_TIMEOUT;
    request.maxBodyBytes = engine::HttpRequest::kFileBodyLimit;
    return tq::HTTP::client().send(
        std::move(request),
        [savePath, cb = std::move(cb), errorCb = std::move(errorCb)](const engine::HttpResponse& event) {
            // cb stays silent here, so a caller that passes only cb does not learn of a transport
            // failure; loadImage passes an errorCb for that reason.
            if (!event.completed()) {
                if (errorCb) errorCb(event);
                return;
            }
            // Leaving here keeps an error page from being saved as the file. A 404 calls errorCb
            // first, then cb with success false and status 404.
            if (event.status != 200) {
                if (errorCb) errorCb(event);
                if (cb) cb(DownloadResult{false, {}, event.status, 0, event.errorCode, false});
                return;
            }
            // A failed write reports status 200 with success false, so callers have to test
            // success and not the status. errorCb is not called, since the transfer itself worked.
            if (!engine::FileUtils::shared().writeFile(savePath, event.body)) {
                ENGINE_LOG(Warn) << "download: cannot write " << savePath;
                if (cb) cb(DownloadResult{false, {}, event.status, 0, event.errorCode, false});
                return;
            }
            if (cb) cb(DownloadResult{true, savePath, 200, event.body.size(), 0, false});
        },
        std::move(progressCb));
}

engine::HttpTransferId downloadInto(const std::string& url, const std::string& folder, const std::string& name,
                                    DownloadCallback cb, ProgressCallback progressCb, ErrorCallback errorCb) {
    if (!engine::isSafeRelativePath(name)) {
        ENGINE_LOG(Warn) << "download: refused the file name " << name << " from " << url;
        if (cb) {
            // Deferred so that the caller has its return value before cb runs, as with a real
            // transfer.
            engine::Director::instance().scheduler().scheduleOnce([cb] { cb(DownloadResult{}); }, 0);
        }
        return 0;
    }
    std::string base = folder;
    // "img" and "a.png" join to "img/a.png". An empty folder gets no slash, which would turn the
    // relative name into an absolute path.
    if (!base.empty() && base.back() != '/') base += '/';
    return download(url, base + name, std::move(cb), std::move(progressCb), std::move(errorCb));
}

void cancel(engine::HttpTransferId request) { tq::HTTP::client().cancel(request); }

engine::HttpTransferId loadImage(const std::string& url, DownloadCallback cb) {
    std::string clean = url;
    bool fetchAgain = false;
    // Each search starts again from the front, so a marker formed by a removal goes too:
    // "#fl#flushush" becomes "#flush" and then an empty text.
    for (auto at = clean.find(kFlush); at != std::string::npos; at = clean.find(kFlush)) {
        clean.erase(at, std::string_view(kFlush).size());
        fetchAgain = true;
    }
    // The draw is made only without a marker. The values 96 to 100 pass, five out of 100.
    if (!fetchAgain) fetchAgain = drawPercent() > 95;

    // The digest is taken after the marker is removed, so a forced fetch overwrites the same file
    // that later plain requests read.
    const std::string cachePath = cachedir__() + engine::md5Hex(clean);
    if (!fetchAgain) {
        auto attributes = engine::FileUtils::shared().attributes(cachePath);
        // A file of exactly 100 bytes is fetched again, while one of 101 bytes is used.
        if (attributes && !attributes->isDirectory && attributes->size > CACHE_MIN_BYTES) {
            if (cb) cb(DownloadResult{true, cachePath, 200, attributes->size, 0, true});
            return 0;
        }
    }
    // download reports a failure on the way to errorCb alone; the image's caller hears of it
    // through cb like of any other failure (a reply with another status already reaches cb).
    auto shared = std::make_shared<DownloadCallback>(std::move(cb));
    // Both handlers share one callback because either may have to deliver the result. A completed
    // reply goes through the first, anything else through the second.
    return download(
        clean, cachePath, [shared](const DownloadResult& result) { if (*shared) (*shared)(result); }, {},
        [shared](const engine::HttpResponse& event) {
            // For a refused reply download calls errorCb and then cb, so without the completed()
            // test a 404 would be reported twice.
            if (!event.completed() && *shared) (*shared)(DownloadResult{false, {}, 0, 0, event.errorCode, false});
        });
}

void setRandomDraw(std::function<int()> draw) { state().draw = std::move(draw); }

engine::HttpTransferId uploadFileEx(std::function<void(const engine::HttpResponse&)> callback,
                                    const std::string& url, const UploadData& datas) {
    // The callback is not called on this path; the returned 0 is the caller's only sign.
    if (datas.fileFieldName.empty() || datas.filePath.empty()) {
        ENGINE_LOG(Error) << "Need file datas!";
        return 0;
    }
    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::Post;
    request.url = url;
    request.timeoutSeconds = UPLOAD_TIMEOUT;
    request.file = engine::HttpRequest::FilePart{datas.fileFieldName, datas.filePath, datas.contentType};
    // The pair ("uid", 7) is sent as uid=7 and ("note", null) as note=0. A null name becomes an
    // empty field name.
    for (const auto& [name, value] : datas.extra) request.formFields.emplace_back(fieldText(name, ""), fieldText(value, "0"));
    // The wrapper lets callers pass an empty callback; invoking an empty std::function would
    // throw.
    return tq::HTTP::client().send(std::move(request), [callback = std::move(callback)](const engine::HttpResponse& e) {
        if (callback) callback(e);
    });
}

std::shared_ptr<engine::Sprite> loadRemote(const std::shared_ptr<engine::Sprite>& sprite, const std::string& url,
                                           RemoteImageCallback callback) {
    if (!sprite) {
        ENGINE_LOG(Error) << "loadRemote: no sprite for " << url;
        return nullptr;
    }
    if (!isRemote(url)) {
        sprite->setTexture(url);
        return sprite;
    }
    // Taken from the url as given, with any "#flush" still in it, so the marked and the plain form
    // count as two different addresses.
    const std::string key = engine::md5Hex(url);
    std::string& remembered = rememberedKey(sprite);
    if (remembered == key) return nullptr;
    // Set before loadImage starts, because a cache hit runs the completion inside that call. If
    // the cached file then fails to load, the completion clears the key, and setting it afterwards
    // would block the retry.
    remembered = key;

    if (!callback) {
        callback = [](bool success, const std::string& texture, const std::shared_ptr<engine::Sprite>& target, bool) {
            if (!success || texture.empty() || !target) return;
            target->setTexture(texture);
            target->runAction(engine::FadeIn::create(0.2));
        };
    }
    // A weak reference, so a pending download does not keep a removed sprite alive.
    std::weak_ptr<engine::Sprite> weak = sprite;
    loadImage(url, [weak, key, callback](const DownloadResult& result) {
        std::shared_ptr<engine::Sprite> target = weak.lock();
        // A finished download is not enough: the file must also load as an image. If the sprite is
        // gone, the callback gets a failure with a null sprite.
        if (result.success && !result.path.empty() && target && imageLoads(result.path)) {
            callback(true, result.path, target, false);
            return;
        }
        // A failed load may be asked for again; a later address asked for meanwhile stays.
        if (target) {
            // Looked up afresh, since reset may have erased the earlier entry while the load ran.
            std::string& remembered = rememberedKey(target);
            // Cleared before the callback runs, so the callback itself can ask for the same
            // address again.
            if (remembered == key) remembered.clear();
        }
        callback(false, {}, target, false);
    });
    return sprite;
}

std::shared_ptr<engine::Sprite> loadCheckRemote(const std::shared_ptr<engine::Sprite>& sprite,
                                                const std::string& url, RemoteImageCallback callback) {
    engine::FileUtils& files = engine::FileUtils::shared();
    if (sprite && files.exists(url) && !files.isDirectory(url)) {
        // The sprite keeps its present texture when the file does not load.
        if (!imageLoads(url)) return nullptr;
        sprite->setTexture(url);
        return sprite;
    }
    if (!sprite) {
        ENGINE_LOG(Error) << "loadCheckRemote: no sprite for " << url;
        return nullptr;
    }
    if (!isRemote(url)) {
        // The sprite is returned even when the image does not load, so the result does not tell
        // whether the picture changed.
        if (imageLoads(url)) sprite->setTexture(url);
        return sprite;
    }
    loadRemote(sprite, url, std::move(callback));
    // Returned whatever loadRemote answered, even if a cached image was already put on the sprite
    // during the call.
    return nullptr;
}

void changeDisplayFrame(const std::shared_ptr<engine::Sprite>& sprite, const std::string& frameName, float width) {
    if (!sprite || frameName.empty()) {
        ENGINE_LOG(Error) << "changeDisplayFrame: no sprite or no frame name";
        return;
    }
    const std::string name = frameName[0] == '#' ? frameName.substr(1) : frameName;
    // A cached frame is used with its own size, and width is ignored.
    if (auto frame = engine::SpriteFrameCache::instance().getSpriteFrame(name)) {
        sprite->setSpriteFrame(frame);
        return;
    }
    if (!imageLoads(name)) return;
    const engine::Size size = sprite->contentSize();
    // For a 60 by 80 sprite, width 30 gives the rectangle (0, 0, 30, 80), and width 0 gives (0, 0,
    // 60, 80).
    const float shownWidth = width > 0 ? width : size.width;
    auto frame = std::make_shared<engine::SpriteFrame>();
    frame->texturePath = name;
    frame->rect = {0, 0, shownWidth, size.height};
    frame->originalSize = {shownWidth, size.height};
    sprite->setSpriteFrame(frame);
}

// Running transfers are not cancelled; a completion that arrives later works with a new, empty
// entry.
void reset() {
    state().draw = nullptr;
    state().keys.clear();
}

}  // namespace network
