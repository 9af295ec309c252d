#pragma once
// Players' pictures. A screen asks for a sprite and gets one at once: the cached picture
// when it is on disk, else a default that is filled in place when the download arrives.
// Avatar downloads go through one queue, one at a time; mall pictures download at once.
//
// Avatar text of a record: "0" or "" no picture (default by gender), "-1" the
// customer-service contact, anything else the picture's name on the avatar server. A name
// that would leave the cache folder (absolute, or with a ".." part) is treated as no
// picture: it never becomes a path or a download.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "framework_extend/network.h"

namespace utils {

inline constexpr const char* ICON_MALE = "texture/common/icon_male.png";
inline constexpr const char* ICON_FEMALE = "texture/common/icon_female.png";
inline constexpr const char* ICON_KEFU = "texture/common/kefu.jpg";
inline constexpr const char* MALL_PLACEHOLDER = "texture/common/transparent.png";

// Called with nothing for a default picture, with true once the final picture is shown.
using AvatarCallback = std::function<void(std::optional<bool> shown)>;

// A player record on its way through the avatar functions: the caller's record plus the
// fields the functions add. The queue holds it until its download has ended.
struct AvatarRecord {
    nlohmann::json player;  // uid, avatar, gender ...
    int trytime = 0;        // downloads tried for this request
    std::string avatarImage;
    std::shared_ptr<engine::Sprite> tempSp;  // placeholder handed out; cleared once filled
    AvatarCallback callback;
    bool loadAvatarSuccess = false;

    static std::shared_ptr<AvatarRecord> of(nlohmann::json player) {
        auto record = std::make_shared<AvatarRecord>();
        record->player = std::move(player);
        return record;
    }
};
using AvatarRecordPtr = std::shared_ptr<AvatarRecord>;

// Queue state.
extern std::deque<AvatarRecordPtr> loadQue;      // first = the one being downloaded
extern std::deque<AvatarRecordPtr> waitLoadQue;  // reported saved, file not there yet
extern int inQueloading;                         // 1 while a download is in flight
extern engine::TimerHandle loadsch;              // the pending 0.2 s check, or 0

// The default picture of a record (nullptr: no record): by gender, or customer service.
std::string defaultAvatarOf(const nlohmann::json* player);
// The cache file of a record: external folder + "headIcon/" + avatar + ".jpg" for the own
// uid, ".img" for everybody else. Empty for an avatar text that is not a safe name.
std::string avatarCachePath(const nlohmann::json& player);

std::shared_ptr<engine::Sprite> getTablePlayerIcon(const AvatarRecordPtr& player, AvatarCallback callback = {});
std::shared_ptr<engine::Sprite> getImage(const std::string& path, const std::string& placeholder,
                                         const AvatarRecordPtr& record = nullptr, AvatarCallback callback = {});
std::shared_ptr<engine::Sprite> getNetworkImage(const std::string& url, const std::string& path,
                                                const std::string& placeholder,
                                                network::DownloadCallback callback = {});
std::shared_ptr<engine::Sprite> getJJMarketImage(const std::string& url, network::DownloadCallback callback = {});
void getImageAsyncInQue(const AvatarRecordPtr& record = nullptr);
void clearAsyncInQue();

std::string getSelfAvatar();
// The file a seat looks for: the record's cache file (avatarCachePath), the one its
// download writes. The empty avatar text gives the default by the own gender (female
// unless it is 1); "0", "-1" and refused names give the record's default picture.
std::string getTableAvatar(const nlohmann::json& player);
// (name, query) of an avatar text: the part between its first "/" and its first ".jpg" (or
// ".png"), and the part after its first "?"; empty texts when it has no such parts.
std::pair<std::string, std::string> getPicInfo(const std::optional<std::string>& text);
std::shared_ptr<engine::Sprite> getPlayerIcon(const std::string& avatar = "");

// Empties the queue state and forgets the in-flight download (tests).
void resetAvatars();

}  // namespace utils
