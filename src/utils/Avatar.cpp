/*
 * Finds the picture of a player or a mall item: the cached file when it loads, else a placeholder,
 * with a download when the file is missing. A player record goes from getTablePlayerIcon through
 * getImage into loadQue. startNext downloads the head, and onDownloaded or onFailed takes it off
 * and starts the next one. A finished download whose file cannot be seen yet moves to waitLoadQue,
 * which checkWaiting looks through later. Each queued download remembers queueGeneration, so after
 * the queues are cleared a late report leaves its record alone.
 */
#include "utils/Avatar.h"

#include <cmath>

#include "Http_url_config.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/ZipArchive.h"
#include "framework_extend/native.h"
#include "game.h"

namespace utils {

std::deque<AvatarRecordPtr> loadQue;
std::deque<AvatarRecordPtr> waitLoadQue;
// startNext sets it to 1 and popHead back to 0; while it is 1, startNext returns at once and new
// records only queue up.
int inQueloading = 0;
// 0 means that no check is scheduled. checkWaiting zeroes it first thing, so a later download can
// schedule the next check.
engine::TimerHandle loadsch = 0;

namespace {

constexpr int kMaxTries = 3;  // trytime at which a record is dropped: two downloads in all
constexpr double kCheckDelay = 0.2;

// Bumped by clearAsyncInQue: a download started before it applies to no record.
unsigned queueGeneration = 0;

// Ids and flags may come as text or as numbers, so both become text: 42 and "42" compare equal,
// and 12.6 becomes "13". Other kinds give an empty text.
std::string textOf(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number()) return std::to_string(std::llround(value.get<double>()));
    return {};
}

std::string avatarTextOf(const nlohmann::json& player) {
    return player.is_object() && player.contains("avatar") ? textOf(player["avatar"]) : std::string();
}

bool isOwnUid(const nlohmann::json& player) {
    if (!game.uid || !player.is_object() || !player.contains("uid")) return false;
    return textOf(player["uid"]) == std::to_string(*game.uid);
}

int genderOf(const nlohmann::json& player) {
    if (!player.is_object() || !player.contains("gender")) return 0;
    const std::string text = textOf(player["gender"]);
    return text == "1" ? 1 : 0;
}

int ownGender() { return genderOf(game.player); }

std::string headIconFolder() { return device::ExternalStorageDirectory() + "headIcon/"; }

// A name from the server that may become a file below the cache folder.
bool isSafeAvatarName(const std::string& avatar) { return engine::isSafeRelativePath(avatar); }

// These three values name no file; defaultAvatarOf gives "-1" a picture of its own.
bool hasPicture(const std::string& avatar) { return !avatar.empty() && avatar != "0" && avatar != "-1"; }

bool fileExists(const std::string& path) {
    engine::FileUtils& files = engine::FileUtils::shared();
    return !path.empty() && files.exists(path) && !files.isDirectory(path);
}

// The cached file on a fresh sprite, or nothing when it is missing. A file that is there
// but does not load as an image is deleted.
std::shared_ptr<engine::Sprite> cachedSprite(const std::string& path, bool& missing) {
    // Tells the callers two null results apart: they start a download only for an absent file, not
    // for one that was there and has been removed as unreadable.
    missing = !fileExists(path);
    if (missing) return nullptr;
    auto sprite = engine::Sprite::create();
    if (network::loadCheckRemote(sprite, path)) return sprite;
    ENGINE_LOG(Warn) << "avatar: removing the unreadable cached picture " << path;
    engine::FileUtils::shared().removeFile(path);
    return nullptr;
}

void markShown(const AvatarRecordPtr& record) {
    record->loadAvatarSuccess = true;
    record->tempSp = nullptr;
    if (record->callback) record->callback(true);
}

void popHead(const AvatarRecordPtr& record, unsigned generation) {
    // Compared again here because the callback run by markShown may have cleared the queue in the
    // meantime; otherwise a record that was never downloaded could be taken off.
    if (generation == queueGeneration && !loadQue.empty() && loadQue.front() == record) loadQue.pop_front();
    inQueloading = 0;
}

void checkWaiting() {
    loadsch = 0;
    // Runs from the back so that erasing entry i does not shift the entries still to be visited. A
    // record whose file is still absent stays in the queue.
    for (std::size_t i = waitLoadQue.size(); i-- > 0;) {
        AvatarRecordPtr record = waitLoadQue[i];
        if (!record->tempSp || !fileExists(record->avatarImage)) continue;
        waitLoadQue.erase(waitLoadQue.begin() + static_cast<std::ptrdiff_t>(i));
        if (network::loadCheckRemote(record->tempSp, record->avatarImage)) {
            markShown(record);
        } else {
            ++record->trytime;
            getImageAsyncInQue(record);
        }
    }
}

void onDownloaded(const AvatarRecordPtr& record, unsigned generation) {
    const bool current = generation == queueGeneration;
    if (current) {
        if (fileExists(record->avatarImage)) {
            if (record->tempSp) network::loadRemote(record->tempSp, record->avatarImage);
            markShown(record);
        } else {
            waitLoadQue.push_back(record);
            // One timer serves all waiting records, so a second one is not scheduled while loadsch
            // is set.
            if (!loadsch) loadsch = engine::Director::instance().scheduler().scheduleOnce(checkWaiting, kCheckDelay);
        }
    }
    // Comes after markShown, so inQueloading is still 1 during the callback: a picture asked for
    // there is only queued, and the call below starts the next download.
    popHead(record, generation);
    getImageAsyncInQue();
}

void onFailed(const AvatarRecordPtr& record, unsigned generation) {
    const bool current = generation == queueGeneration;
    // The record has to leave the head before it is queued again. It then goes behind the others,
    // so one failing picture does not hold them up.
    popHead(record, generation);
    if (current) {
        // trytime starts at 1 in getTablePlayerIcon: the first failure makes it 2 and queues the
        // record again, the second makes it 3, and getImageAsyncInQue drops it.
        ++record->trytime;
        getImageAsyncInQue(record);
    } else {
        getImageAsyncInQue();
    }
}

void startNext() {
    if (loadQue.empty() || inQueloading == 1) return;
    inQueloading = 1;
    AvatarRecordPtr record = loadQue.front();
    const unsigned generation = queueGeneration;
    const std::string avatar = avatarTextOf(record->player);
    // avatarCachePath starts the path with headIconFolder(), so cutting off that length leaves the
    // file name, such as "123.img". The min keeps substr from throwing when the path is shorter
    // than the folder.
    const std::string name = record->avatarImage.substr(std::min(record->avatarImage.size(), headIconFolder().size()));
    // The download reports a failure up to twice (error event, then the callback); only
    // its first report counts.
    auto reported = std::make_shared<bool>(false);
    auto once = [reported](auto&& apply) {
        if (*reported) return;
        *reported = true;
        apply();
    };
    network::downloadInto(
        httpUrl("AVATAR_URL") + avatar + ".jpg", headIconFolder(), name,
        [record, generation, once](const network::DownloadResult& result) {
            if (result.success) {
                once([&] { onDownloaded(record, generation); });
            } else {
                once([&] { onFailed(record, generation); });
            }
        },
        {}, [record, generation, once](const engine::HttpResponse&) { once([&] { onFailed(record, generation); }); });
}

}  // namespace

std::string defaultAvatarOf(const nlohmann::json* player) {
    if (!player) return ICON_MALE;
    if (avatarTextOf(*player) == "-1") return ICON_KEFU;
    return genderOf(*player) == 1 ? ICON_MALE : ICON_FEMALE;
}

std::string avatarCachePath(const nlohmann::json& player) {
    const std::string avatar = avatarTextOf(player);
    if (!isSafeAvatarName(avatar)) return {};
    // The own picture ends in .jpg, the name getSelfAvatar builds too, and other players' in .img:
    // avatar 123 gives headIcon/123.jpg or headIcon/123.img.
    return headIconFolder() + avatar + (isOwnUid(player) ? ".jpg" : ".img");
}

std::shared_ptr<engine::Sprite> getTablePlayerIcon(const AvatarRecordPtr& player, AvatarCallback callback) {
    const std::string avatar = player ? avatarTextOf(player->player) : std::string();
    const std::string path = player && hasPicture(avatar) ? avatarCachePath(player->player) : std::string();
    if (path.empty()) {
        if (player && hasPicture(avatar)) {
            ENGINE_LOG(Warn) << "avatar: refused the picture name " << avatar;
        }
        // Default picture: a refused name shows the default by gender, as "no picture".
        nlohmann::json shown = player ? player->player : nlohmann::json();
        if (player && hasPicture(avatar)) shown["avatar"] = "0";
        if (player) player->loadAvatarSuccess = true;
        if (callback) callback(std::nullopt);
        return engine::Sprite::create(defaultAvatarOf(player ? &shown : nullptr));
    }
    // Set anew at each request, so a record that was dropped after failures gets its tries again.
    player->trytime = 1;
    return getImage(path, defaultAvatarOf(&player->player), player, std::move(callback));
}

std::shared_ptr<engine::Sprite> getImage(const std::string& path, const std::string& placeholder,
                                         const AvatarRecordPtr& record, AvatarCallback callback) {
    if (path.empty()) return engine::Sprite::create(placeholder);
    bool missing = false;
    if (auto sprite = cachedSprite(path, missing)) {
        if (record) record->loadAvatarSuccess = true;
        if (callback) callback(true);
        return sprite;
    }
    auto sprite = engine::Sprite::create(placeholder);
    // When an unreadable file was just removed, missing is false: this call leaves the placeholder
    // and runs no callback, and a later call finds the file gone and queues the download.
    if (missing && record) {
        record->tempSp = sprite;
        record->avatarImage = path;
        record->callback = std::move(callback);
        getImageAsyncInQue(record);
    }
    return sprite;
}

std::shared_ptr<engine::Sprite> getNetworkImage(const std::string& url, const std::string& path,
                                                const std::string& placeholder, network::DownloadCallback callback) {
    if (path.empty()) return engine::Sprite::create(placeholder);
    bool missing = false;
    if (auto sprite = cachedSprite(path, missing)) {
        // A cache hit is reported like a finished download, and before the caller has received the
        // sprite.
        if (callback) callback(network::DownloadResult{true, path, 200, 0, 0, true});
        return sprite;
    }
    auto sprite = engine::Sprite::create(placeholder);
    // The placeholder is not handed to the download, so putting the finished picture on it is left
    // to the callback.
    if (missing) network::download(url, path, std::move(callback));
    return sprite;
}

std::shared_ptr<engine::Sprite> getJJMarketImage(const std::string& url, network::DownloadCallback callback) {
    // The last element of the address's path: a query or fragment is no part of it (a "/" in
    // a query would otherwise pick a name out of the query, and "?" would enter the file name).
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.find_last_of('/');
    // For "shop/p1.png?v=2/3" the path is "shop/p1.png" and the name "p1.png"; without a slash the
    // whole path is the name.
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!isSafeAvatarName(name)) {
        ENGINE_LOG(Warn) << "mall picture: refused the file name of " << url;
        return engine::Sprite::create(MALL_PLACEHOLDER);
    }
    return getNetworkImage(url, headIconFolder() + "jjmarket/" + name, MALL_PLACEHOLDER, std::move(callback));
}

void getImageAsyncInQue(const AvatarRecordPtr& record) {
    // A null or used-up record is not queued, yet the call still starts the next download.
    // onDownloaded relies on this when it calls without a record.
    if (record && record->trytime < kMaxTries) loadQue.push_back(record);
    startNext();
}

void clearAsyncInQue() {
    loadQue.clear();
    waitLoadQue.clear();
    ++queueGeneration;  // the download in flight keeps inQueloading until it ends
}

std::string getSelfAvatar() {
    std::string path;
    const std::string avatar = avatarTextOf(game.player);
    // selfChangeAvatar goes before the cache path, and the default by gender comes last. The
    // result is only a path, with no test that the file exists; it is also kept in
    // game.selfAvatar, which getPlayerIcon reads.
    if (game.selfChangeAvatar && !game.selfChangeAvatar->empty()) {
        path = *game.selfChangeAvatar;
    } else if (avatar != "0" && !avatar.empty() && isSafeAvatarName(avatar)) {
        path = headIconFolder() + avatar + ".jpg";
    } else {
        path = ownGender() == 1 ? ICON_MALE : ICON_FEMALE;
    }
    game.selfAvatar = path;
    return path;
}

std::pair<std::string, std::string> getPicInfo(const std::optional<std::string>& text) {
    if (!text) return {};
    const std::string& t = *text;
    const std::size_t slash = t.find('/');
    std::size_t end = t.find(".jpg");
    if (end == std::string::npos) end = t.find(".png");
    if (slash == std::string::npos || end == std::string::npos || end <= slash) return {};
    // Takes what lies between the first slash and the extension: "pics/abc.jpg?x=1" gives "abc"
    // and the query "x=1", while "a/b/c.png" gives "b/c".
    std::string name = t.substr(slash + 1, end - slash - 1);
    const std::size_t question = t.find('?');
    std::string query = question == std::string::npos ? std::string() : t.substr(question + 1);
    return {std::move(name), std::move(query)};
}

std::string getTableAvatar(const nlohmann::json& player) {
    const std::string avatar = avatarTextOf(player);
    if (avatar.empty()) return ownGender() == 1 ? ICON_MALE : ICON_FEMALE;
    // The very file the avatar download writes for this record, so the seat finds it.
    const std::string path = hasPicture(avatar) ? avatarCachePath(player) : std::string();
    if (path.empty()) return defaultAvatarOf(&player);
    return path;
}

std::shared_ptr<engine::Sprite> getPlayerIcon(const std::string& avatar) {
    if (!avatar.empty()) return engine::Sprite::create(avatar);
    if (game.selfAvatar && !game.selfAvatar->empty()) return engine::Sprite::create(*game.selfAvatar);
    return engine::Sprite::create(ownGender() != 0 ? "icon_female.png" : ICON_MALE);
}

void resetAvatars() {
    loadQue.clear();
    waitLoadQue.clear();
    inQueloading = 0;
    // The handle is needed to cancel the pending check, so this comes before loadsch is zeroed.
    // clearAsyncInQue, by contrast, lets the timer fire.
    if (loadsch) engine::Director::instance().scheduler().unschedule(loadsch);
    loadsch = 0;
    ++queueGeneration;
}

}  // namespace utils
