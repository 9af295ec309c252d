/*
 * Brings the game configuration up to date and spreads it over the fields of `game`. A load asks a
 * pointer address for a time stamp and an archive address, fetches the archive when the stamp
 * differs or no stored file can be read, and unpacks and reads the configuration file. When the
 * network or the archive fails, it falls back to the stored file and then to the packaged one.
 * Reading hands each top-level key to its own small reader. Loads share their failure counts and a
 * generation number, which lets a reset silence answers still under way.
 */
#include "utils/GameConfig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "config.h"
#include "config_extend.h"
#include "const.h"
#include "engine/CheckedMath.h"
#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/ZipArchive.h"
#include "framework_extend/network.h"
#include "game.h"
#include "libs/GameState.h"
#include "utils/PaymentHooks.h"

namespace utils {
namespace {

using nlohmann::json;

// --- values ---------------------------------------------------------------------------------

json valueOf(const json& record, const char* key) {
    // Answers null both for a missing key and for a record that is no object, so readers can chain
    // look-ups without checking the shape first.
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? json() : *it;
}

// A number, or a text that reads as one (spaces around it allowed), cut to a whole number.
std::optional<std::int64_t> wholeNumber(const json& value) {
    if (value.is_number()) return engine::wholeNumber(value);
    double number = 0;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        const char* begin = text.c_str();
        char* end = nullptr;
        number = std::strtod(begin, &end);
        // strtod did not move, so the text does not start with a number; an empty text ends here
        // too. Anything but blanks after the number is refused further down, so "12 " is 12 while
        // "12a" is nothing.
        if (end == begin) return std::nullopt;
        while (*end == ' ' || *end == '\t') ++end;
        if (*end != '\0') return std::nullopt;
    } else {
        return std::nullopt;
    }
    return engine::wholePart(number);
}


// Lets ids and lists arrive as text or as bare numbers: 7 and "7" both give 7. Null gives an empty
// text.
std::string textOf(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return engine::jsonText(value);
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // Without a further comma the count is far larger than the rest, and substr cuts it to
        // what is there. An empty text yields one empty part, so the result always has a first
        // element.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

// Whether one of the ids of a "3,5" list is this channel, read as numbers.
bool listsOwnChannelAsNumber(const std::string& ids) {
    for (const std::string& id : splitList(ids)) {
        // An id that is not a number gives an empty optional, which never equals the channel.
        // Because numbers are compared, " 5" and "05" both match channel 5.
        if (wholeNumber(json(id)) == GAME_CHANNEL_ID) return true;
    }
    return false;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Copies the fields a row has under the names a record uses.
struct FieldName {
    const char* key;
    const char* field;
};

template <std::size_t N>
json mapFields(const json& row, const std::array<FieldName, N>& names) {
    json record = json::object();
    for (const FieldName& name : names) {
        json value = valueOf(row, name.key);
        // Null fields are left out, so in the record a missing field and a null one look the same.
        if (!value.is_null()) record[name.field] = std::move(value);
    }
    return record;
}

constexpr std::array<FieldName, 17> kGoodsFields = {{
    {"a", "goodsId"}, {"l", "price"}, {"d", "vm"}, {"e", "givegold"}, {"h", "goodsName"},
    {"h2", "goodsName2"}, {"i", "describe"}, {"j", "roomid"}, {"v", "ticket"}, {"k", "bmalldisplay"},
    {"p", "isfirstpay"}, {"t", "isPay"}, {"r", "remark"}, {"s", "remarkDesc"}, {"f", "diamond"},
    {"g", "giveDiamond"}, {"m", "goodsValue"},
}};

constexpr std::array<FieldName, 12> kVipFields = {{
    {"v", "viplevel"}, {"p", "paycount"}, {"g", "maxsavegold"}, {"f", "maxfriendnum"},
    {"l", "logingivegold"}, {"t", "transfergoldrate"}, {"a", "raffleticketnum"}, {"r", "maxtransfergold"},
    {"b", "maxsellgold"}, {"c", "maxsellflag"}, {"n", "maxsellnum"}, {"d", "vippaygive"},
}};

constexpr std::array<FieldName, 5> kPrizeFields = {{
    {"a", "id"}, {"b", "type"}, {"c", "value"}, {"g", "name"}, {"f", "version"},
}};

// Base settings copied as they are; "n" is handled apart (another key on iOS).
constexpr std::array<FieldName, 17> kBaseFields = {{
    {"login", "loginRewards"}, {"c", "bindphone"}, {"b", "bankruptcy_num"}, {"a", "bankruptcy_gold"},
    {"d", "expressgold"}, {"i", "kickplayergold"}, {"h", "horngold"}, {"j", "kickplayerviplieve"},
    {"e", "goldmall_sell_max"}, {"f", "goldmall_sell_min"}, {"g", "goldmall_tax"}, {"k", "lower_gold"},
    {"l", "novice_award"}, {"o", "recommed_award"}, {"m", "privetableviplevel"}, {"v", "diamond_bl_meno"},
    {"w", "diamond_kf_tel"},
}};

// Base settings read as whole numbers, 0 when absent or not a number.
constexpr std::array<FieldName, 3> kBaseWholeFields = {{
    {"y", "broadcast_play_limit"}, {"z", "private_play_limit"}, {"a1", "private_vip_limit"},
}};

bool onIOS() { return engine::Device::shared().isIOS(); }

void appendGoods(json& list, const json& rows) {
    if (!rows.is_array()) return;
    // The list becomes an array only once rows really arrive; with no rows it keeps its earlier
    // value, which may be null.
    if (!list.is_array()) list = json::array();
    for (const json& row : rows) list.push_back(goodsRecord(row));
}

// The store product ids of an iOS goods list, each once.
void addProducts(const json& rows) {
    if (!rows.is_array()) return;
    for (const json& row : rows) {
        const json id = valueOf(row, "i");
        // The product id is the row's "i", the same key that goodsRecord stores as describe. Rows
        // without a text there are passed over.
        if (!id.is_string() || id.get_ref<const std::string&>().empty()) continue;
        if (!contains(IOS_IAP_PRODUCTS, id.get<std::string>())) IOS_IAP_PRODUCTS.push_back(id.get<std::string>());
    }
}

// --- files ------------------------------------------------------------------------------------

std::string writable() { return engine::FileUtils::shared().writablePath(); }
std::string storedConfigPath() { return writable() + CONFIG_FOLDER + CONFIG_FILE; }
std::string archivePath() { return writable() + CONFIG_FOLDER + CONFIG_ARCHIVE; }

// The stored file when there is one, else the packaged copy.
void readStoredOrPackaged() {
    // A stored file that exists but cannot be parsed also ends up at the packaged copy, because
    // readConfig answers false before it has changed anything.
    if (checkFileExist(storedConfigPath())) {
        if (readConfig(storedConfigPath())) return;
        ENGINE_LOG(Warn) << "game config: the stored file cannot be read; the packaged one is used";
    }
    if (!readLocalConfigFile()) {
        ENGINE_LOG(Warn) << "game config: no configuration was read";
    }
}

// --- the load -------------------------------------------------------------------------------

struct LoadState {
    ConfigFetchCounts counts;
    int generation = 0;  // a reset makes every older completion do nothing
    engine::HttpTransferId download = 0;
};

LoadState& loadState() {
    static LoadState s;
    return s;
}

// One call of getConfigData. The callbacks of its requests share it, and it remembers the
// generation it was started in.
struct Load {
    std::function<void()> startCb;
    int generation = 0;
    bool finished = false;

    // Checked at the start of each network callback, before any retry, file access or change to
    // the counts.
    bool stale() const { return finished || generation != loadState().generation; }
    void finish() {
        if (finished) return;
        // Set before the callback runs, so that a finish called from inside it does nothing.
        finished = true;
        loadState().download = 0;
        if (startCb) startCb();
    }
};
using LoadPtr = std::shared_ptr<Load>;

void askPointer(const LoadPtr& load);

// Makes one download attempt and calls itself for the next. Every attempt has its own settled
// flag, while the failure count is shared through loadState.
void fetchArchive(const LoadPtr& load, const json& pointer) {
    const json url = valueOf(pointer, "url");
    const json ts = valueOf(pointer, "ts");
    // An answer other than 200 reaches both callbacks of the download; the attempt counts once.
    auto settled = std::make_shared<bool>(false);
    auto failed = [load, pointer, settled] {
        if (*settled || load->stale()) return;
        *settled = true;
        ConfigFetchCounts& counts = loadState().counts;
        ++counts.HttpFailTime2;
        ENGINE_LOG(Warn) << "game config: the archive download failed (" << counts.HttpFailTime2 << ")";
        // The count is cleared only by resetGameConfig, so a later load in the same run goes on
        // from it. With a limit of 3, the first two failures try again and the third falls back to
        // the files at hand.
        if (counts.HttpFailTime2 < CONFIG_ARCHIVE_TRIES) {
            fetchArchive(load, pointer);
            return;
        }
        readStoredOrPackaged();
        load->finish();
    };
    auto arrived = [load, ts, settled, failed](const network::DownloadResult& result) {
        if (!result.success) {
            failed();
            return;
        }
        if (*settled || load->stale()) return;
        *settled = true;
        // The transfer is over, so its id is dropped and a later reset will not cancel it.
        loadState().download = 0;
        uzipConfig(
            writable(), result.path,
            [load, ts] {
                // The stamp is stored only after the file has been written. The other way round, a
                // failed unpacking would leave a new stamp beside the old file, and the next start
                // would take that file for current.
                setConfigTs(ts);
                if (!readConfig(storedConfigPath())) readLocalConfigFile();
                load->finish();
            },
            [load] {
                ENGINE_LOG(Warn) << "game config: the archive was refused; the previous configuration stays";
                readStoredOrPackaged();
                load->finish();
            });
    };
    // The id is kept so that resetGameConfig can cancel the transfer. An address that is not a
    // text is passed on as an empty one.
    loadState().download = network::download(
        url.is_string() ? url.get<std::string>() : std::string(), archivePath(), std::move(arrived), {},
        [failed](const engine::HttpResponse&) { failed(); });
}

void askPointer(const LoadPtr& load) {
    // The stamp is read before the request goes out and captured, so the answer is compared with
    // what was stored when this attempt began.
    const json storedTs = getConfigTs();
    utils::get(
        httpUrl("GAME_CONFIG_URL"),
        [load, storedTs](const engine::HttpResponse& event) {
            if (load->stale()) return;
            if (!event.completed()) {
                ConfigFetchCounts& counts = loadState().counts;
                ++counts.HttpFailTime;
                ENGINE_LOG(Warn) << "game config: the pointer request failed (" << counts.HttpFailTime << ")";
                if (counts.HttpFailTime < CONFIG_POINTER_TRIES) {
                    askPointer(load);
                    return;
                }
                readStoredOrPackaged();
                load->finish();
                return;
            }
            const json pointer = engine::readJson(event.body);
            // A completed reply that is not a JSON object is not asked for again; the load settles
            // at once for the files at hand.
            if (!pointer.is_object()) {
                readStoredOrPackaged();
                load->finish();
                return;
            }
            // The stamps are compared as JSON values, so the number 5 and the text "5" count as
            // different. With nothing stored the stamp is 0, and a pointer without "ts" gives
            // null, which differs from it as well. A missing stored file forces the download even
            // when the stamps agree.
            if (valueOf(pointer, "ts") != storedTs || !checkFileExist(storedConfigPath())) {
                fetchArchive(load, pointer);
                return;
            }
            readStoredOrPackaged();
            load->finish();
        },
        CONFIG_POINTER_TIMEOUT);
}

}  // namespace

// --- the load ---------------------------------------------------------------------------------

void getConfigData(std::function<void()> startCb) {
    // Shared ownership keeps the load alive through its retries, until the last callback holding
    // it is gone.
    auto load = std::make_shared<Load>();
    load->startCb = std::move(startCb);
    load->generation = loadState().generation;
    askPointer(load);
}

// The text is read and parsed before any field of `game` is touched, so a false result means the
// previous settings are unchanged. Once the object is accepted the result is true, even if single
// keys are missing or have the wrong shape.
bool readConfig(const std::string& path) {
    std::optional<std::string> text = engine::FileUtils::shared().readFile(path);
    if (!text) {
        ENGINE_LOG(Warn) << "game config: cannot read " << path;
        return false;
    }
    const json config = engine::readJson(*text);
    if (!config.is_object()) {
        ENGINE_LOG(Warn) << "game config: " << path << " is not a JSON object";
        return false;
    }
    const bool ios = onIOS();
    auto key = [&](const char* name) { return valueOf(config, name); };

    tableBase(key("base"));
    vipConfig(key("vip"));
    smallConfig(key(ios ? "iosgoods" : "goods"));
    gameQuickGoods(key("quick"));
    lotterydrawConfig(key("lottery"));
    tgoodsConfig(key(ios ? "iostgoods" : "tgoods"));
    checkRoomConfig(key("room_new"));
    // Without gifts the field becomes an empty array, unlike the mall keys below, which keep their
    // null.
    const json gifts = key("gift");
    game.giftConfig = gifts.is_null() ? json::array() : gifts;
    myBankCofig(key("yhkg"));
    diamondsToGold(key(ios ? "iosqgoods" : "quicknew"));
    thirdLoginUrl(key("logininter"));
    // The malls' goods stay as the configuration has them: absent (null) is not an empty list,
    // and the malls show no page at all for it.
    game.jiangquan = key("jiangquan");
    game.svip = key("svip");
    // Must come after "room_new": a matching channel entry calls checkRoomConfig again, which
    // clears the general rooms and puts the channel's own in their place.
    checkRoomChannelConfig(key("room_channel"));
    readNewIP(key("loginip"));

    // The product ids of all three goods lists are gathered first, so that loadProducts runs once
    // with the complete list.
    if (ios) {
        addProducts(key("iosgoods"));
        addProducts(key("iostgoods"));
        addProducts(key("iosqgoods"));
        paymentHooks().loadProducts();
    }
    return true;
}

bool readLocalConfigFile() {
    const std::string path = engine::FileUtils::shared().fullPathForFilename(PACKAGED_CONFIG);
    if (path.empty()) {
        ENGINE_LOG(Warn) << "game config: no packaged " << PACKAGED_CONFIG;
        return false;
    }
    return readConfig(path);
}

// Takes the configuration file out of the archive, stores it and then calls one of the two
// callbacks before returning. The folder may be given with or without its closing slash.
void uzipConfig(const std::string& folder, const std::string& archive, std::function<void()> onSuccess,
                std::function<void()> onFail) {
    engine::FileUtils& files = engine::FileUtils::shared();
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    const std::string configFolder = base + CONFIG_FOLDER;
    const std::string target = configFolder + CONFIG_FILE;
    const std::string entry = std::string(CONFIG_FOLDER) + CONFIG_FILE;

    // Only the configuration file is read out of the archive, and no more of it than a JSON
    // text may be: an archive that inflates to far more than it weighs costs nothing.
    bool ok = false;
    std::optional<std::string> text;
    const std::unique_ptr<engine::ZipArchive> zip = engine::ZipArchive::open(archive);
    std::optional<std::string> unsafe = zip ? zip->unsafeEntry() : std::nullopt;
    // The checks run in this order and the first that fails ends the chain. Writing comes last, so
    // an archive that cannot be opened, lacks the entry or holds no JSON object leaves the stored
    // file as it was.
    if (!zip) {
        ENGINE_LOG(Warn) << "game config: " << archive << " is not a readable zip archive";
    } else if (unsafe) {
        ENGINE_LOG(Warn) << "game config: refused " << archive << ": " << *unsafe;
    } else if (!zip->containsFile(entry)) {
        ENGINE_LOG(Warn) << "game config: the archive has no " << entry;
    } else if (text = zip->read(entry, engine::kMaxJsonBytes); !text) {
        ENGINE_LOG(Warn) << "game config: cannot read the archive's " << entry;
    } else if (!engine::readJson(*text).is_object()) {
        ENGINE_LOG(Warn) << "game config: the archive's " << CONFIG_FILE << " is not a JSON object";
    } else if (!files.createDirectories(configFolder) || !files.writeFile(target, *text)) {
        ENGINE_LOG(Warn) << "game config: cannot store " << target;
    } else {
        ok = true;
    }
    // The archive goes away after success and failure alike, and before the callbacks run; only
    // the unpacked file is kept.
    files.removeFile(archive);
    if (ok) {
        if (onSuccess) onSuccess();
    } else if (onFail) {
        onFail();
    }
}

void setConfigTs(const json& ts) {
    GameState store(writable() + CONFIG_TS_FILE);
    if (!store.set("ts", ts)) {
        ENGINE_LOG(Warn) << "game config: cannot store the time stamp";
    }
}

// The default of 0 stands for no stamp stored yet.
json getConfigTs() { return GameState(writable() + CONFIG_TS_FILE).get("ts", 0); }

bool checkFileExist(const std::string& path) {
    engine::FileUtils& files = engine::FileUtils::shared();
    // Reads the whole file as the last test, so true means it could be read just now, not merely
    // that the name is there.
    return files.exists(path) && !files.isDirectory(path) && files.readFile(path).has_value();
}

// --- readers of single keys --------------------------------------------------------------------

json goodsRecord(const json& row) { return mapFields(row, kGoodsFields); }

void tableBase(const json& base) {
    if (!base.is_object()) return;
    json& config = game.configBase;
    if (!config.is_object()) config = json::object();
    for (const FieldName& name : kBaseFields) {
        json value = valueOf(base, name.key);
        // A key missing from this configuration keeps the value set earlier, since only non-null
        // values are copied.
        if (!value.is_null()) config[name.field] = std::move(value);
    }
    if (json tips = valueOf(base, onIOS() ? "n_ios" : "n"); !tips.is_null()) config["quickpaytips"] = tips;
    // Unlike the fields above, these are written every time, so a missing key puts 0 in place of
    // an earlier value. The same goes for cs_default, which falls back to an empty text.
    for (const FieldName& name : kBaseWholeFields) config[name.field] = wholeNumber(valueOf(base, name.key)).value_or(0);
    const json recall = valueOf(base, "customer_auto_recall");
    config["cs_default"] = recall.is_null() ? json("") : recall;
}

void vipConfig(const json& rows) {
    if (!rows.is_array()) return;
    if (!game.vip.is_array()) game.vip = json::array();
    for (const json& row : rows) game.vip.push_back(mapFields(row, kVipFields));
}

void smallConfig(const json& rows) {
    if (!rows.is_array()) return;
    appendGoods(game.mallConfig, rows);
    for (const json& row : rows) {
        // Both 1 and "1" mark the first-purchase offer. If several rows carry the mark, the last
        // one stays.
        if (wholeNumber(valueOf(row, "p")) == 1) game.firstGoodsConfig = goodsRecord(row);
    }
}

void gameQuickGoods(const json& rows) { appendGoods(game.quickRoomConfig, rows); }

void lotterydrawConfig(const json& rows) {
    if (!rows.is_array()) return;
    if (!game.drawConfig.is_object()) game.drawConfig = json::object();
    for (const json& row : rows) {
        const json id = valueOf(row, "a");
        const std::optional<std::int64_t> number = wholeNumber(id);
        // Ids are brought to one form so that 3 and "3" share the key 3. An id that is no number
        // is used as text, a row without an id is skipped, and a later row with the same key
        // replaces the earlier one.
        const std::string key = number ? std::to_string(*number) : textOf(id);
        if (key.empty()) continue;
        game.drawConfig[key] = mapFields(row, kPrizeFields);
    }
}

void tgoodsConfig(const json& rows) { appendGoods(game.tgoodsConfig, rows); }

// Replaces all rooms when given a list, even an empty one. Anything else is logged and leaves the
// present rooms alone.
void checkRoomConfig(const json& rooms) {
    if (!rooms.is_array()) {
        ENGINE_LOG(Error) << "读取房间配置为空";
        return;
    }
    game.rooms.clear();
    // Gives the optional index a fresh empty list, so that the push_back below has something to
    // add to.
    game.roomsIndex.emplace();
    for (const json& entry : rooms) {
        const std::optional<std::int64_t> level = wholeNumber(valueOf(entry, "tableLevel"));
        if (!entry.is_object() || !level) {
            ENGINE_LOG(Warn) << "game config: a room without a level is left out";
            continue;
        }
        json room = entry;
        room["tableLevel"] = *level;
        if (room.contains("vmSteps") && room["vmSteps"].is_array()) {
            for (json& step : room["vmSteps"]) step = wholeNumber(step).value_or(0);
        }
        // Stores one more than the configuration says: 20 becomes 21, and a missing value becomes
        // 1. The saturating addition keeps the largest number from wrapping round.
        room["maxRound"] = engine::saturatingAdd<std::int64_t>(wholeNumber(valueOf(entry, "maxRound")).value_or(0), 1);
        if (!room.contains("actionTime") || room["actionTime"].is_null()) room["actionTime"] = ROOM_ACTION_TIME;

        const int key = static_cast<int>(*level);
        const std::int64_t lower = wholeNumber(valueOf(entry, "lowerLimit")).value_or(0);
        const std::int64_t cell = wholeNumber(valueOf(entry, "cellVm")).value_or(0);
        const std::int64_t top = wholeNumber(valueOf(entry, "topCellVm")).value_or(0);
        // Level 1 takes its limits from lowerLimit, the other levels from cellVm. With a
        // lowerLimit of 1000, a cellVm of 100 and a topCellVm of 500, level 1 gets 1000 and 1500,
        // another level 100 and 1500.
        TABLE_VM_WARNING[key] = key == 1 ? VmWarning{lower, engine::saturatingAdd(lower, top)}
                                         : VmWarning{cell, engine::saturatingMul<std::int64_t>(3, top)};
        game.rooms[key] = std::move(room);
        // Keeps the levels in the order in which the configuration lists them.
        game.roomsIndex->push_back(key);
    }
}

// An empty text turns the switch on; ALL, or a list that names this channel, turns it off. Null,
// or a list of other channels only, leaves it as it is: on channel 5, "3,5" gives false and "3,7"
// changes nothing.
void myBankCofig(const json& channels) {
    if (channels.is_null()) return;
    const std::string text = textOf(channels);
    if (text.empty()) {
        game.myBankswitch = true;
    } else if (text == "ALL") {
        game.myBankswitch = false;
    } else if (listsOwnChannelAsNumber(text)) {
        game.myBankswitch = false;
    }
}

void diamondsToGold(const json& rows) { appendGoods(game.quicknewConfig, rows); }

void thirdLoginUrl(const json& entries) {
    if (entries.is_null()) return;
    if (entries.is_array()) {
        for (const json& entry : entries) {
            const json channel = valueOf(entry, "channel");
            // On entry the field holds the channel to look for, and the match overwrites it with
            // that channel's address. If no entry matches, the field is emptied after the loop;
            // null entries leave it untouched.
            if (!channel.is_null() && textOf(channel) == game.ThirdLoginUrl) {
                game.ThirdLoginUrl = textOf(valueOf(entry, "url"));
                return;
            }
        }
    }
    game.ThirdLoginUrl.clear();
}

void checkRoomChannelConfig(const json& record) {
    if (record.is_null() || (record.is_string() && record.get_ref<const std::string&>().empty())) return;
    // The record's rooms are applied only when its channel list names this channel; otherwise the
    // rooms read before remain.
    if (listsOwnChannelAsNumber(textOf(valueOf(record, "channel")))) checkRoomConfig(valueOf(record, "data"));
}

void readNewIP(const json& entries) {
    if (!entries.is_array() || entries.empty()) {
        ENGINE_LOG(Debug) << "readNewIP with empty!";
        return;
    }
    const std::string ownChannel = std::to_string(GAME_CHANNEL_ID);
    std::optional<std::string> commonHost, channelHost;
    for (const json& entry : entries) {
        const json ip = valueOf(entry, "ip");
        if (!ip.is_string() || ip.get_ref<const std::string&>().empty()) continue;  // no host to use
        const std::vector<std::string> channels = splitList(textOf(valueOf(entry, "channel")));
        // An entry is common to all channels only when 0 stands alone; "0,5" is treated as a list
        // of channels. For each of the two kinds the last matching entry counts.
        if (channels.size() == 1 && wholeNumber(json(channels[0])) == 0) {
            commonHost = ip.get<std::string>();
        } else if (contains(channels, ownChannel) &&
                   contains(splitList(textOf(valueOf(entry, "version"))), VERSION_HOST)) {
            channelHost = ip.get<std::string>();
        }
    }
    // A host for this channel and version goes before the common one. With host A under channel
    // "0" and host B under "3,5" for this version, channel 5 takes B and channel 4 takes A.
    const std::optional<std::string>& host = channelHost ? channelHost : commonHost;
    if (!host) {
        ENGINE_LOG(Debug) << "checkIp fail -> not realIP";
        return;
    }
    game.serverHosts.LOGIN_URL = *host;
}

const ConfigFetchCounts& configFetchCounts() { return loadState().counts; }

// Forgets the counts and cuts off loads still running. Only a download is cancelled; a pointer
// answer still on its way finds a newer generation and is ignored. The start callback of such a
// load is therefore not called afterwards.
void resetGameConfig() {
    LoadState& s = loadState();
    if (s.download) network::cancel(s.download);
    s.download = 0;
    s.counts = {};
    ++s.generation;
}

}  // namespace utils
