/*
 * Keeps JSON lists such as tasks, friends, the blacklist and customer-service chat in files under
 * the writable path and refreshes them over HTTP. A list is stored under a key with its time stamp
 * beside it; requests that send the stamp may be answered with an empty or "-1" body, meaning the
 * stored copy still holds. Tasks and the blacklist are put in use from the cache first, then
 * replaced by the reply. The functions share `game`, friendMsgList and listRetries, and report to
 * screens through listHooks, whose defaults resetCachedLists installs.
 */
#include "utils/CachedLists.h"

#include <chrono>
#include <ctime>
#include <cmath>

#include "Constants.h"
#include "config.h"
#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "utils/LogPost.h"
#include "utils/Toast.h"
#include "utils/WaitTip.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "framework_extend/native.h"
#include "game.h"
#include "libs/GameState.h"
#include "tq_framework/net/HTTP.h"

namespace utils {

// Chat lines by uid. Entry 1 is the customer-service contact, which getKeFuResponse fills and
// saveFriendChat also writes to its own file.
std::map<std::int64_t, nlohmann::json> friendMsgList;
// Counts add up over repeated calls, since a successful reply does not set them back;
// resetCachedLists does.
ListRetries listRetries;
ListHooks listHooks;

namespace {

using nlohmann::json;

// Without a login the per-user files and requests use uid 0.
std::string uidText() { return game.uid ? std::to_string(*game.uid) : std::string("0"); }

GameState open(const std::string& file) { return GameState(device::writablePath() + file); }

// Accepts a number or numeric text, because stamps and ids may arrive as either. Text that does
// not start with a number, and any other JSON type, counts as 0.
double tsOf(const json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        try {
            return std::stod(value.get<std::string>());
        } catch (...) {
        }
    }
    return 0;
}

// Rounds to the nearest whole number, so "3" and 3 give the same id and 3.6 gives 4.
long long wholeOf(const json& value) { return std::llround(tsOf(value)); }

std::string tsText(double ts) { return std::to_string(std::llround(ts)); }

// A list without a stamp reads as stamp 0, which is then what the next request sends.
Cached read(const std::string& file, const std::string& key) {
    GameState store = open(file);
    return {store.get(key), tsOf(store.get(key + ".ts", 0))};
}

// The content first, its time stamp only once the content is on disk: a failed write must
// not leave a new stamp on old content, or the next request would be told "-1" and the old
// content would stay until the server's next change.
bool write(const std::string& file, const std::string& key, const json& value, std::optional<double> ts) {
    GameState store = open(file);
    if (!store.set(key, value)) return false;
    // Without a `ts` only the content changes and the earlier stamp stays.
    return !ts || store.set(key + ".ts", *ts);
}

bool isUnchanged(const std::string& body) { return body.empty() || body == "-1"; }

// Gives nothing for broken JSON and for valid JSON that is not an object, so callers can use
// value() on the result without it throwing.
std::optional<json> parseObject(const std::string& body) {
    json reply = engine::readJson(body);
    if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
    return reply;
}

double now() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// uid -> value maps are stored as [uid, value] pairs so the whole-number keys survive JSON.
template <typename Map>
json pairsOf(const Map& map) {
    json pairs = json::array();
    for (const auto& [uid, value] : map) pairs.push_back(json::array({uid, value}));
    return pairs;
}

template <typename Value>
std::map<std::int64_t, Value> mapOf(const json& pairs) {
    // Reads back what pairsOf wrote. Anything but an array gives an empty map, malformed pairs are
    // skipped, and of two pairs with the same uid the later one wins.
    std::map<std::int64_t, Value> map;
    if (!pairs.is_array()) return map;
    for (const json& pair : pairs) {
        if (!pair.is_array() || pair.size() != 2) continue;
        try {
            // The right side is evaluated first, so a value of the wrong type throws before an
            // empty entry is made, and only that pair is lost.
            map[wholeOf(pair[0])] = pair[1].get<Value>();
        } catch (const json::exception&) {
        }
    }
    return map;
}

// --- tasks ---

json taskJson(const Constants::TaskInfo& t) {
    // The counterpart of taskOf: a field missing from either one is lost when getTaskResponse
    // turns the tasks to JSON and back.
    return {{"sort", t.sort},   {"taskid", t.taskid},   {"type", t.type},   {"attribute", t.attribute},
            {"value", t.value}, {"name", t.name},       {"explain", t.explain}, {"state", t.state},
            {"count", t.count}, {"times", t.times},     {"reward", t.reward}, {"url", t.url}};
}

// Expects a record that began as taskJson output, so that name, explain and url are present.
// Merged texts may have changed the types: numeric text is converted, and a name that is not text
// becomes empty.
Constants::TaskInfo taskOf(const json& r) {
    Constants::TaskInfo t;
    t.sort = static_cast<int>(wholeOf(r.value("sort", json(0))));
    t.taskid = static_cast<int>(wholeOf(r.value("taskid", json(0))));
    t.type = static_cast<int>(wholeOf(r.value("type", json(0))));
    t.attribute = static_cast<int>(wholeOf(r.value("attribute", json(0))));
    t.value = static_cast<int>(wholeOf(r.value("value", json(0))));
    t.name = r.value("name", json("")).is_string() ? r["name"].get<std::string>() : std::string();
    t.explain = r.value("explain", json("")).is_string() ? r["explain"].get<std::string>() : std::string();
    t.state = static_cast<int>(wholeOf(r.value("state", json(0))));
    t.count = static_cast<int>(wholeOf(r.value("count", json(0))));
    t.times = static_cast<int>(wholeOf(r.value("times", json(0))));
    t.reward = wholeOf(r.value("reward", json(0)));
    t.url = r.value("url", json("")).is_string() ? r["url"].get<std::string>() : std::string();
    return t;
}

void showTasks(const json& tasks) {
    if (listHooks.initTask) listHooks.initTask(tasks);
}

// Replaces the whole list with the ids of a comma-separated text. Empty and non-numeric parts are
// skipped, so "5,,x,7" blocks 5 and 7.
void applyBlackList(const std::string& text) {
    blackList().clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma the part runs to the end of the text, and the next start lies
        // past it, which ends the loop. For "12,7" the starts are 0, 3 and 5.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, comma - start);
        if (!part.empty()) {
            try {
                blackList()[std::stoll(part)] = true;
            } catch (...) {
            }
        }
        start = comma + 1;
    }
}

// Sets the contact under its uid in friendState and makes it the sole entry of friendList before
// calling the hook. The other friends stay in friendState.
void keFuLeadsFriends() {
    game.friendState[std::string("1")] = keFuRecord();
    game.friendList = json::array({keFuRecord()});
    if (listHooks.reqFriendList) listHooks.reqFriendList();
}

void fetchFriendPage();

}  // namespace

std::map<std::int64_t, bool>& blackList() {
    static std::map<std::int64_t, bool> list;
    return list;
}

// The avatar "-1" is what selects the customer-service picture in the avatar functions.
json keFuRecord() {
    return {{"uid", 1},   {"nickname", "客服MM"}, {"avatar", "-1"},
            {"gender", 0}, {"online", 1},         {"descr", "关于充值投诉和意见反馈等问题,请联系客服"}};
}

Cached getTaskTxt() { return read("task.txt", "task"); }
bool setTaskTxt(const json& list, std::optional<double> ts) { return write("task.txt", "task", list, ts); }
Cached getFriendList() { return read("friend" + uidText() + ".txt", "flist"); }
// Takes an array or an object keyed by uid such as game.friendState; iterating an object visits
// its values, so both are stored as a plain array.
bool setFriendList(const json& records, std::optional<double> ts) {
    const std::string file = "friend" + uidText() + ".txt";
    json list = json::array();
    if (records.is_object() || records.is_array()) {
        for (const json& record : records) {
            if (!record.is_object()) continue;
            json saved = record;
            // Removed from the copy only: the placeholder picture does not belong on disk, and the
            // caller's record keeps it.
            saved.erase("tempSp");
            list.push_back(std::move(saved));
        }
    }
    GameState store = open(file);
    // An empty list leaves the stored friends alone and only the stamp is written. As in write(),
    // a failed content write keeps the old stamp.
    if (!list.empty() && !store.set("flist", list)) return false;
    return !ts || store.set("flist.ts", *ts);
}
Cached getBlackListTxt() { return read("blacklist.txt", "blacklist"); }
bool setBlackListTxt(const std::string& text, std::optional<double> ts) {
    return write("blacklist.txt", "blacklist", text, ts);
}
Cached getKeFuMsg() { return read("kefu" + uidText() + ".txt", "kefu"); }
bool setKeFuMsg(const json& list, std::optional<double> ts) {
    return write("kefu" + uidText() + ".txt", "kefu", list, ts);
}
Cached getNoticeTxt() { return read("notice.txt", "notice"); }
bool setNoticeTxt(const json& content, std::optional<double> ts) { return write("notice.txt", "notice", content, ts); }
Cached getBroadcast() { return read("broadcast.txt", "broadcast"); }
bool setBroadcast(const json& list, std::optional<double> ts) { return write("broadcast.txt", "broadcast", list, ts); }
Cached getJJmarketTxt() { return read("jjmarket.txt", "jjmarket"); }
bool setJJmarketTxt(const json& content, std::optional<double> ts) {
    return write("jjmarket.txt", "jjmarket", content, ts);
}

// Lays the texts over the tasks with the same taskid, in place, and returns the same `tasks`.
// Tasks without a text stay as they are, and texts without a task are dropped. If a taskid occurs
// twice in `texts`, the later text counts.
json& merge(json& tasks, const json& texts) {
    std::map<std::string, json> byId;
    if (texts.is_array()) {
        for (const json& text : texts) {
            if (text.is_object() && text.contains("taskid")) byId[std::to_string(wholeOf(text["taskid"]))] = text;
        }
    }
    if (!tasks.is_array()) return tasks;
    for (json& task : tasks) {
        if (!task.is_object() || !task.contains("taskid")) continue;
        auto it = byId.find(std::to_string(wholeOf(task["taskid"])));
        if (it == byId.end()) continue;
        const json& text = it->second;
        // Kept aside because the loop below overwrites every field the text also has. Progress
        // belongs to the task, so a task in state 1 stays in state 1 even if its text says 0.
        const json state = task.value("state", json());
        for (const auto& [key, value] : text.items()) task[key] = value;
        if (!task.contains("url") || task["url"].is_null()) task["url"] = "texture/task/task_1.png";
        task["taskid"] = wholeOf(text.value("taskid", json(0)));
        task["sort"] = wholeOf(text.value("sort", json(0)));
        // From here the merged fields are made whole numbers and copied to second names. A text
        // with reward "500" gives both vm and reward 500, and a value of 5 also sets times to 5.
        task["type"] = wholeOf(task.value("type", json(0)));
        task["att"] = wholeOf(task.value("attribute", json(0)));
        task["descr"] = task.value("explain", json());
        task["vm"] = wholeOf(task.value("reward", json(0)));
        task["reward"] = task["vm"];
        task["value"] = wholeOf(task.value("value", json(0)));
        task["times"] = task["value"];
        task["state"] = state;
    }
    return tasks;
}

// Unlike merge(), this builds a new object keyed by taskid, keeps texts that have no task, and
// lets the task's fields win over the text's. Neither input is changed.
json mergeTo(const json& tasks, const json& texts) {
    json byId = json::object();
    if (texts.is_array()) {
        for (const json& text : texts) {
            if (text.is_object() && text.contains("taskid")) byId[std::to_string(wholeOf(text["taskid"]))] = text;
        }
    }
    if (tasks.is_array()) {
        for (const json& task : tasks) {
            if (!task.is_object() || !task.contains("taskid")) continue;
            // Looking up a new id creates a null entry, which the next line turns into an object
            // so that a task without a text can be filled in.
            json& merged = byId[std::to_string(wholeOf(task["taskid"]))];
            if (!merged.is_object()) merged = json::object();
            for (const auto& [key, value] : task.items()) merged[key] = value;
        }
    }
    return byId;
}

// Shows tasks up to twice: at once from the built-in list with any cached texts merged in, then
// again when the server sends a newer list. The merged tasks replace Constants::TASKINFO, so later
// calls start from them.
void getTaskResponse() {
    json cached = getTaskTxt().first;
    if (cached.is_array()) {
        json tasks = json::array();
        for (const Constants::TaskInfo& t : Constants::TASKINFO) tasks.push_back(taskJson(t));
        merge(tasks, cached);
        std::vector<Constants::TaskInfo> merged;
        for (const json& t : tasks) merged.push_back(taskOf(t));
        Constants::TASKINFO = std::move(merged);
    }
    json defaults = json::array();
    for (const Constants::TaskInfo& t : Constants::TASKINFO) defaults.push_back(taskJson(t));
    showTasks(defaults);

    const std::string url = httpUrl("TASK_URL") + "&ts=" + tsText(getTaskTxt().second);
    tq::HTTP::get(
        url,
        [](const std::string& body) {
            if (isUnchanged(body)) return;
            std::optional<json> reply = parseObject(body);
            if (!reply) return;
            const json msg = reply->value("msg", json::array());
            showTasks(msg);
            // The server's own stamp is saved, not the local time, because the next request hands
            // it back for comparison.
            setTaskTxt(msg, tsOf(reply->value("ts", json(0))));
        },
        [] {
            // A retry runs the whole function again, so the cached tasks are shown again as well.
            // The count is raised before the call, which bounds the chain.
            if (listRetries.task >= MAX_LIST_RETRIES) return;
            ++listRetries.task;
            getTaskResponse();
        },
        LIST_TIMEOUT);
}

namespace {

// Loads the friend list one page after another: each reply adds its records to friendState and
// asks for the next page from within the callback. With pagemax 3 it requests pages 1, 2 and 3,
// and writes the cache only after the last.
void fetchFriendPage() {
    if (!game.friendpage) game.friendpage = 1;
    const std::string url = httpUrl("FRIEND_URL") + uidText() + "&page=" + std::to_string(*game.friendpage);
    tq::HTTP::get(
        url,
        [](const std::string& body) {
            // Ends the paging on any page without writing the cache; records from earlier pages
            // remain in friendState.
            if (isUnchanged(body)) {
                keFuLeadsFriends();
                return;
            }
            std::optional<json> reply = parseObject(body);
            const json show = reply ? reply->value("show", json::array()) : json::array();
            // An unreadable reply, or one without `show`, counts as a single page, so the paging
            // stops and what was gathered is saved.
            const long long pagemax = reply && reply->contains("show") ? wholeOf(reply->value("pagemax", json(1))) : 1;
            if (show.is_array()) {
                for (const json& record : show) {
                    if (record.is_object() && record.contains("uid"))
                        game.friendState[std::to_string(wholeOf(record["uid"]))] = record;
                }
            }
            if (*game.friendpage < pagemax) {
                ++*game.friendpage;
                fetchFriendPage();
                return;
            }
            // Runs before the save, so the stored list includes the contact and is never empty.
            keFuLeadsFriends();
            setFriendList(game.friendState, now());
        },
        [] {
            // The contact is shown even when loading fails. friendpage has not moved, so the retry
            // asks for the same page.
            keFuLeadsFriends();
            if (listRetries.friendPage >= MAX_LIST_RETRIES) return;
            ++listRetries.friendPage;
            fetchFriendPage();
        },
        LIST_TIMEOUT);
}

}  // namespace

// A cached list is used without asking the server. friendState is rebuilt from it, and the
// contact's stored record is then replaced by the current one from keFuRecord.
void getFriendResponse() {
    if (!game.friendpage) game.friendpage = 1;
    const json cached = getFriendList().first;
    if (cached.is_array()) {
        game.friendState = json::object();
        for (const json& record : cached) {
            if (record.is_object() && record.contains("uid"))
                game.friendState[std::to_string(wholeOf(record["uid"]))] = record;
        }
        keFuLeadsFriends();
        return;
    }
    fetchFriendPage();
}

// The cached list takes effect before the request goes out, so blocking works while the reply is
// pending and when it fails.
void getBlackListResponse() {
    const Cached cached = getBlackListTxt();
    blackList().clear();
    if (cached.first.is_string()) applyBlackList(cached.first.get<std::string>());
    tq::HTTP::get(
        httpUrl("BLACK_LIST_URL") + "&ts=" + tsText(cached.second),
        [](const std::string& body) {
            if (isUnchanged(body)) return;
            std::optional<json> reply = parseObject(body);
            if (!reply) return;
            const json msg = reply->value("msg", json(""));
            const std::string text = msg.is_string() ? msg.get<std::string>() : std::string();
            applyBlackList(text);
            setBlackListTxt(text, tsOf(reply->value("ts", json(0))));
        },
        [] {
            if (listRetries.blackList >= MAX_LIST_RETRIES) return;
            ++listRetries.blackList;
            getBlackListResponse();
        },
        LIST_TIMEOUT);
}

// Without `ts` the chat and its stamp are loaded from disk first. With one, as when polling, the
// lines in memory are kept and only newer ones are requested.
void getKeFuResponse(std::optional<double> ts) {
    if (!ts) {
        const Cached cached = getKeFuMsg();
        game.kefuTs = cached.second;
        if (cached.first.is_array()) friendMsgList[1] = cached.first;
    } else {
        game.kefuTs = *ts;
    }
    const std::string url = httpUrl("KEFU_URL") + "&ts=" + tsText(game.kefuTs) + "&ver=" + VERSION_HOST +
                            "&uid=" + uidText();
    tq::HTTP::get(
        url,
        [](const std::string& body) {
            if (isUnchanged(body)) return;
            std::optional<json> reply = parseObject(body);
            if (!reply) return;
            const json msg = reply->value("msg", json::array());
            json& list = friendMsgList[1];
            if (!list.is_array()) list = json::array();
            int added = 0;
            if (msg.is_array()) {
                for (const json& entry : msg) {
                    list.push_back(entry);
                    ++added;
                }
            }
            const double replyTs = tsOf(reply->value("ts", json(0)));
            // Saved before the hook runs, because the default hook may remove the oldest line from
            // this same list.
            setKeFuMsg(list, replyTs);
            // Still tests the stamp the request was sent with. At 0 this is the first download of
            // the history, whose lines are not reported as new.
            if (game.kefuTs > 0 && added > 0 && listHooks.addRecFriendMsg) listHooks.addRecFriendMsg(1, added);
            game.kefuTs = static_cast<double>(std::llround(replyTs));
        },
        [] { ENGINE_LOG(Info) << "getKeFuResponse failed"; });
}

void postKeFuInfo(const std::string& text) {
    postData(nullptr, httpUrl("SEND_KEFU_URL"),
             {{"uid", game.uid.value_or(0)}, {"ver", VERSION_HOST}, {"message", text}});
    // Starts the count over, so a message sent during polling prolongs the running timer instead
    // of adding a second one.
    game.reqKefuTime = 0;
    if (game.kefuSchedule) return;
    game.kefuSchedule = engine::Director::instance().scheduler().schedule(
        [](double) {
            // The count is raised after the test, so ticks 0 to KEFU_POLLS - 1 send a request and
            // the next one stops the timer. Clearing the handle lets a later message start polling
            // again.
            if (game.reqKefuTime < KEFU_POLLS) {
                getKeFuResponse(game.kefuTs);
            } else {
                engine::Director::instance().scheduler().unschedule(game.kefuSchedule);
                game.kefuSchedule = 0;
            }
            ++game.reqKefuTime;
        },
        KEFU_POLL_INTERVAL);
}

namespace {

// Uses the local time zone. The buffer holds two digits and the closing zero, so the 7th gives
// "07".
std::string twoDigitDay(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[3];
    std::snprintf(text, sizeof text, "%02d", local.tm_mday);
    return text;
}

// A numeric day is padded to match twoDigitDay, as getRank compares the two as text: 7 becomes
// "07".
std::string dayText(const json& day) {
    if (day.is_string()) return day.get<std::string>();
    char text[16];
    std::snprintf(text, sizeof text, "%02lld", wholeOf(day));
    return text;
}

std::string rankFile(int kind) { return "gr_rank" + std::to_string(kind) + ".txt"; }

// Spreads a reply over four keys of game.rank: for kind 2 they are "2", "ts2", "rank2" and "day2".
// The reply must be an object, since value() throws on other types; both callers check that first.
void rememberRank(int kind, const json& reply) {
    const std::string k = std::to_string(kind);
    json& rank = game.rank;
    rank[k] = reply.value("paihang", json::array());
    rank["ts" + k] = reply.value("ts", json());
    rank["rank" + k] = reply.value("flag", json());
    const json day = reply.value("day", json());
    // A reply without a day takes the local day of its time stamp.
    rank["day" + k] = day.is_null() ? twoDigitDay(static_cast<std::time_t>(wholeOf(reply.value("ts", json(0)))))
                                    : dayText(day);
}

}  // namespace

// Shows the wait tip until the request ends; both callbacks take it down. `completion` runs for
// any readable reply without an error, even one that is not an object, so it has to check the type
// itself.
void postRankInfo(std::function<void(const json& reply)> completion, int kind, std::int64_t uid) {
    engine::Director& director = engine::Director::instance();
    const engine::Size size = director.visibleSize();
    const engine::Vec2 origin = director.visibleOrigin();
    resetWaitTip(true, std::nullopt, std::string(Language::get("INLOAD")),
                 engine::Vec2{origin.x + size.width / 2 + 40, origin.y + size.height / 2 - 60});
    tq::HTTP::post(
        httpUrl("RAND_URL"), tq::HTTP::Params{{"type", std::to_string(kind)}, {"uid", std::to_string(uid)}},
        [completion](const std::string& body) {
            resetWaitTip(false);
            json reply = engine::readJson(body);
            if (reply.is_discarded()) return;
            if (reply.is_object() && reply.contains("error")) {
                showToast(reply["error"].is_string() ? reply["error"].get<std::string>() : engine::jsonText(reply["error"]));
                return;
            }
            if (completion) completion(reply);
        },
        [] {
            postError("获取排行榜数据失败");
            resetWaitTip(false);
        });
}

// Looks in memory, then on disk, then asks the server. With a stale ranking the callback gets the
// old data and is called again when the new reply arrives, so it must cope with two calls.
void getRank(int kind, const json& values, RankCallback callback) {
    const std::string k = std::to_string(kind);
    if (!game.rank.is_object()) game.rank = json::object();
    if (!game.rank.contains(k)) {
        const json reply = open(rankFile(kind)).get("gr_rank");
        if (reply.is_object()) rememberRank(kind, reply);
    }
    // Captures copies, because the reply may arrive after getRank has returned.
    auto request = [kind, values, callback] {
        postRankInfo(
            [kind, values, callback](const json& reply) {
                if (!reply.is_object()) return;
                rememberRank(kind, reply);
                engine::FileUtils::shared().removeFile(device::writablePath() + rankFile(kind));
                open(rankFile(kind)).set("gr_rank", reply);
                if (callback) callback(game.rank[std::to_string(kind)], values);
            },
            kind, game.uid.value_or(0));
    };
    if (!game.rank.contains(k)) {
        request();
        return;
    }
    const json ts = game.rank.value("ts" + k, json());
    const std::time_t today = static_cast<std::time_t>(now());
    // A ranking is fresh only on its own day and before its `ts`, which acts as an expiry time
    // here. One with day "07" is requested again on the 8th even if its `ts` has not passed.
    if (game.rank.value("day" + k, json("")) != json(twoDigitDay(today)) || ts.is_null() || now() >= tsOf(ts)) {
        request();
    }
    if (callback) callback(game.rank[k], values);
}

void cleanRank() {
    game.rank = json::object();
    // Only the files of these kinds are removed. Another kind must be added here, or getRank would
    // load its old file again.
    for (int kind : {1, 2, 4}) engine::FileUtils::shared().removeFile(device::writablePath() + rankFile(kind));
}

// Returns false both when there is nothing new to save and when a write fails. `force` skips the
// check for new chat.
bool saveFriendChat(bool force) {
    if (!force && !game.receivedFriendChat) return false;
    game.receivedFriendChat = false;
    const std::string file = "friendchat" + uidText() + ".txt";
    GameState store = open(file);
    bool ok = store.set("friendchat", pairsOf(friendMsgList));
    std::map<std::int64_t, int> unread;
    if (game.unReadFriendChatTipNum.is_object()) {
        for (const auto& [uid, count] : game.unReadFriendChatTipNum.items()) {
            try {
                // JSON object keys are text, so they are turned into numbers for the map; a key
                // that is not a number is left out.
                unread[std::stoll(uid)] = static_cast<int>(wholeOf(count));
            } catch (...) {
            }
        }
    }
    ok = ok && store.set("unreadNum", pairsOf(unread));
    ok = ok && store.set("friendchat.ts", now());  // stamped once the history is on disk
    auto keFu = friendMsgList.find(1);
    // The call stands left of && so that the contact's chat is saved even if an earlier write
    // failed. It passes no stamp, which keeps the one from the last server reply.
    if (keFu != friendMsgList.end()) ok = setKeFuMsg(keFu->second) && ok;
    return ok;
}

// Reads what saveFriendChat stored for the current uid into a new value; friendMsgList and the
// unread counts in `game` are not touched.
FriendChat getFriendChat() {
    GameState store = open("friendchat" + uidText() + ".txt");
    FriendChat chat;
    chat.messages = mapOf<json>(store.get("friendchat"));
    chat.unread = mapOf<int>(store.get("unreadNum"));
    chat.savedAt = tsOf(store.get("friendchat.ts", 0));
    return chat;
}

// As with the chat, false can mean that there was nothing to save. An unknown count is stored as
// 0.
bool saveUnReadMailCount(bool force) {
    if (!force && !game.addMailNotice) return false;
    game.addMailNotice = false;
    return open("mail" + uidText() + ".txt").set("mail.unreadcount", game.unReadMailCount.value_or(0));
}

// Reads the file only while no count is known, then keeps the result in `game`, so later changes
// to the file are not noticed.
int getUnReadMailCount() {
    if (game.unReadMailCount) return *game.unReadMailCount;
    game.unReadMailCount = static_cast<int>(wholeOf(open("mail" + uidText() + ".txt").get("mail.unreadcount", 0)));
    return *game.unReadMailCount;
}

// Clears the chats, retry counts and hooks, then installs the default counter for new messages.
// Hooks set by a screen are lost and have to be set again.
void resetCachedLists() {
    friendMsgList.clear();
    listRetries = {};
    listHooks = {};
    listHooks.addRecFriendMsg = [](std::int64_t uid, int count) {
        const std::string key = std::to_string(uid);
        if (!game.unReadFriendChatTipNum.is_object()) game.unReadFriendChatTipNum = nlohmann::json::object();
        // Adds to the count already there: 2 unread and 3 new lines give 5. An unknown uid starts
        // from 0.
        game.unReadFriendChatTipNum[key] = game.unReadFriendChatTipNum.value(key, 0) + count;
        json& list = friendMsgList[uid];
        // Drops one line per call, the oldest, once the chat is longer than MAX_CHAT_LINES.
        if (list.is_array() && list.size() > MAX_CHAT_LINES) list.erase(list.begin());
    };
}

namespace {
// The default hooks are in place from the start.
const bool kHooksInstalled = (resetCachedLists(), true);
}  // namespace

}  // namespace utils
