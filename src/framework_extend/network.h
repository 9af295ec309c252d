#pragma once
// Network helpers of the extension layer: file downloads, a disk cache of remote images,
// the one-file multipart upload, and images on sprites from the frame cache, local files or
// the network.
//
// Downloads write only what arrived with status 200, atomically, and only where the caller
// said: downloadInto checks a name that came from the server (engine::isSafeRelativePath)
// before it becomes part of a path. Completions run on the frame loop; one that arrives
// after its sprite is gone leaves the sprite alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/HttpClient.h"
#include "engine/Sprite.h"

namespace network {

inline constexpr double DOWNLOAD_TIMEOUT = 100;
inline constexpr double UPLOAD_TIMEOUT = 30;
// A cached image of this size or less counts as missing.
inline constexpr std::uint64_t CACHE_MIN_BYTES = 100;

// The image cache folder: the writable folder + "__networkcache/".
std::string cachedir__();
// The extension layer's network step: makes the image cache folder when it is missing.
void install();

// What `cb` of download and loadImage gets.
struct DownloadResult {
    bool success = false;
    std::string path;        // the saved file (success)
    long status = 0;         // 200 on success; the reply's status otherwise
    std::uint64_t size = 0;  // bytes of the saved file
    int errorCode = 0;       // the client's error code of a refused reply
    bool fromCache = false;  // loadImage answered from the disk cache
};
using DownloadCallback = std::function<void(const DownloadResult&)>;
using ErrorCallback = std::function<void(const engine::HttpResponse& event)>;
using ProgressCallback = engine::HttpClient::Progress;

// GET url into savePath, making the folders of savePath first. Status 200: the body is
// written and cb gets (true, savePath, 200, size). Another status: errorCb gets the event,
// then cb gets (false, status, error code); nothing is written. A transport failure or a
// time-out calls only errorCb. Returns the request, for cancel().
engine::HttpTransferId download(const std::string& url, const std::string& savePath, DownloadCallback cb,
                                ProgressCallback progressCb = {}, ErrorCallback errorCb = {});
// download into folder + name, for a name that came from elsewhere: a name that is empty,
// absolute or climbs out with ".." is refused, nothing is fetched, and cb gets a failure
// (status 0) on the next frame. Returns 0 when refused.
engine::HttpTransferId downloadInto(const std::string& url, const std::string& folder, const std::string& name,
                                    DownloadCallback cb, ProgressCallback progressCb = {},
                                    ErrorCallback errorCb = {});
void cancel(engine::HttpTransferId request);

// The image at url through the disk cache (file: cachedir__ + MD5 of the url). An url with
// "#flush" (removed before use) is always fetched again; otherwise a fresh copy is fetched
// with a chance of 5 in 100. A cache file above CACHE_MIN_BYTES answers at once, inside the
// call, with (true, path, fromCache) and 0 is returned; else the download's request, which
// ends in one call of cb: success, a refused reply, or a failure on the way (status 0).
engine::HttpTransferId loadImage(const std::string& url, DownloadCallback cb);
// The draw of loadImage, a whole number 1..100; a fresh copy is fetched above 95 (tests).
void setRandomDraw(std::function<int()> draw);

struct UploadData {
    std::string fileFieldName;  // required
    std::string filePath;       // required
    std::string contentType;    // of the file part; empty: application/octet-stream
    // Sent after the file as plain fields in list order; a null name is sent as "", a null
    // value as 0, numbers as their text.
    std::vector<std::pair<nlohmann::json, nlohmann::json>> extra;
};
// Multipart POST of one file and the extra fields, 30 s. The callback gets the final event.
// Without a file field name or path: "Need file datas!" in the log and 0.
engine::HttpTransferId uploadFileEx(std::function<void(const engine::HttpResponse&)> callback,
                                    const std::string& url, const UploadData& datas);

// --- images on sprites -------------------------------------------------------------------

// (success, texture, sprite, fromCache): fromCache is false for every load that reached the
// network. texture is the image path now shown (empty on failure).
using RemoteImageCallback =
    std::function<void(bool success, const std::string& texture, const std::shared_ptr<engine::Sprite>& sprite,
                       bool fromCache)>;

// A local path (no "http://" or "https://" in it) is shown at once. A remote address is
// asked for once per sprite: the same address again does nothing while its load runs and
// after it succeeded; after a failed load (reported to the callback) it may be asked for
// again. Without a callback a loaded image is shown and faded in over 0.2 s. Returns the
// sprite, or nullptr when there is none or the address was already asked for.
std::shared_ptr<engine::Sprite> loadRemote(const std::shared_ptr<engine::Sprite>& sprite, const std::string& url,
                                           RemoteImageCallback callback = {});
// For a path that may be a local file: an existing file is shown when it loads (the sprite
// is returned, else nullptr); a resource path is shown through the search paths (the sprite
// is returned); a remote address goes to loadRemote and nullptr is returned.
std::shared_ptr<engine::Sprite> loadCheckRemote(const std::shared_ptr<engine::Sprite>& sprite,
                                                const std::string& url, RemoteImageCallback callback = {});
// Shows the frame of the sprite-frame cache of that name (a leading "#" is dropped), else the
// image file of that name cut to (0, 0, width or the current width, the current height):
// the sprite keeps its size. width <= 0 means the current width.
void changeDisplayFrame(const std::shared_ptr<engine::Sprite>& sprite, const std::string& frameName,
                        float width = 0);

// Forgets the remembered addresses of sprites and the test draw (tests).
void reset();

}  // namespace network
