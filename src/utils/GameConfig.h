#pragma once
// The operator's game configuration: base settings, VIP levels, goods lists, lucky-wheel
// prizes, rooms, gifts, the bank switch, the external-login address, the ticket mall, the
// super-VIP cards and the game server host, all read from one JSON file into `game` before
// the first login of a run.
//
// Where the file comes from, in the writable folder:
//   "configts.txt"         key-value store, key "ts": time stamp of the stored file (absent: 0)
//   "config/config.txt"    the stored file, taken from the operator's archive
//   "config/config.zip"    the archive while it is unpacked; never kept
// and "config.txt" on the resource search path: the copy packaged with the app.
//
// getConfigData asks GAME_CONFIG_URL for the pointer {ts, url}. When ts differs from the
// stored one (compared as JSON values: 5 and "5" differ) or no file is stored, the archive at
// url is downloaded and unpacked. An archive replaces the stored file only when it unpacks
// completely, stays inside its folder and holds a "config/config.txt" that is a JSON object;
// only then is its ts stored. Whenever no new file arrives (no network, a failed download, an
// archive that is refused), the stored file is read, else the packaged one. The continuation
// runs exactly once on every path.
//
// All of it runs on the frame loop; the continuation runs from an HTTP completion.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace utils {

inline constexpr const char* CONFIG_TS_FILE = "configts.txt";
inline constexpr const char* CONFIG_FOLDER = "config/";
inline constexpr const char* CONFIG_FILE = "config.txt";
inline constexpr const char* CONFIG_ARCHIVE = "config.zip";
inline constexpr const char* PACKAGED_CONFIG = "config.txt";  // resource name
inline constexpr double CONFIG_POINTER_TIMEOUT = 3;
inline constexpr int CONFIG_POINTER_TRIES = 2;  // the pointer is asked for at most twice
inline constexpr int CONFIG_ARCHIVE_TRIES = 3;  // the archive is fetched at most three times
inline constexpr int ROOM_ACTION_TIME = 20;     // seconds per turn when a room gives none

// Loads the configuration as above, then calls startCb (when given) once.
void getConfigData(std::function<void()> startCb = {});

// Reads one configuration file (a full path, or a path inside a mounted package) and fills
// the caches of `game` in the order of its keys; on iOS then loads the store products. False,
// with nothing filled, when the file is missing or not a JSON object.
bool readConfig(const std::string& path);
// readConfig of the packaged copy; false when there is none.
bool readLocalConfigFile();

// Unpacks the archive below `folder` and removes the archive; then calls onSuccess or onFail.
// Only "config/config.txt" of the archive is taken, and only when the whole archive unpacks
// (no entry outside the folder, no link, nothing corrupt) and that file is a JSON object;
// otherwise nothing below `folder` changes.
void uzipConfig(const std::string& folder, const std::string& archive, std::function<void()> onSuccess,
                std::function<void()> onFail);

// "ts" of "configts.txt" (0 when absent); a null ts removes it.
void setConfigTs(const nlohmann::json& ts);
nlohmann::json getConfigTs();

// True when the file can be read.
bool checkFileExist(const std::string& path);

// --- readers of single keys ---------------------------------------------------------------
// Each takes the value of its key (null when the key is absent).

void tableBase(const nlohmann::json& base);          // "base" -> configBase
void vipConfig(const nlohmann::json& rows);          // "vip" -> vip (appended)
void smallConfig(const nlohmann::json& rows);        // "goods"/"iosgoods" -> mallConfig, firstGoodsConfig
void gameQuickGoods(const nlohmann::json& rows);     // "quick" -> quickRoomConfig
void lotterydrawConfig(const nlohmann::json& rows);  // "lottery" -> drawConfig by prize id
void tgoodsConfig(const nlohmann::json& rows);       // "tgoods"/"iostgoods" -> tgoodsConfig
void checkRoomConfig(const nlohmann::json& rooms);   // "room_new" -> rooms, roomsIndex, TABLE_VM_WARNING
void myBankCofig(const nlohmann::json& channels);    // "yhkg" -> myBankswitch
void diamondsToGold(const nlohmann::json& rows);     // "quicknew"/"iosqgoods" -> quicknewConfig
void thirdLoginUrl(const nlohmann::json& entries);   // "logininter" -> ThirdLoginUrl
void checkRoomChannelConfig(const nlohmann::json& record);  // "room_channel" -> the rooms of this channel
void readNewIP(const nlohmann::json& entries);       // "loginip" -> LOGIN_URL of the game server

// One goods row of the configuration as the shop reads it.
nlohmann::json goodsRecord(const nlohmann::json& row);

// Failed requests of this run: HttpFailTime the pointer, HttpFailTime2 the archive.
struct ConfigFetchCounts {
    int HttpFailTime = 0;
    int HttpFailTime2 = 0;
};
const ConfigFetchCounts& configFetchCounts();

// Back to a fresh run: counters at 0, nothing in flight (tests).
void resetGameConfig();

}  // namespace utils
