/*
 * Runs one resource update as a chain of asynchronous steps: downVersion fetches the version file,
 * decide judges it, downIndex fetches and checks the new index, downFiles works out what is still
 * needed, and tick drives the downloads until finishFiles installs them or fails. The steps share
 * the one State behind S(). Each transfer callback first compares the generation it captured with
 * the present one, so a step that was cut off cannot touch a later update. An update that succeeds
 * or fails leaves through end, while clean breaks it off without an event. init has to run before
 * update.
 */
#include "loader/loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Md5.h>
#include <engine/Network.h>
#include <engine/ZipArchive.h>

#include "config.h"
#include "loader/LoadDevice.h"
#include "loader/LoaderFile.h"
#include "loader/LoaderHttp.h"
#include "Settings.h"

namespace loader {
namespace {

using nlohmann::json;

// One asset as an index lists it. The digest is kept in lower case, so it can be compared with
// plain string equality.
struct Entry {
    std::uint64_t size = 0;
    std::string md5;
};

// A download in flight. Its entry is a copy, because the progress callback may replace the size
// with the one the server reports.
struct Running {
    Entry entry;
    std::uint64_t counted = 0;  // bytes of it already added to the downloaded bytes
    engine::HttpTransferId transfer = 0;
};

// A file of the update moves from downList to doingList and then leaves it, into failed if it did
// not arrive intact. Only when all three are empty is the update complete.
struct State {
    std::string state;
    json rawIndex, currIndex, newIndex, version;
    std::map<std::string, Entry> downList;
    std::map<std::string, Running> doingList;
    std::set<std::string> failed;
    std::set<std::string> madeFolders;  // of the new folder, made during this file phase
    // Files of the new folder that may not be on disk yet: downloaded now, or left by an
    // earlier start that never got to the flush.
    bool unflushed = false;
    // totalBytes is the sum of the listed sizes and stays fixed during the file phase.
    // downloadedBytes follows what is really received and can pass it, which percent allows for.
    std::uint64_t downloadedBytes = 0, totalBytes = 0;
    int downloadedFiles = 0, totalFiles = 0, startedFiles = 0;
    // In whole scheduler seconds. Set by update, so the time spent on the version file and the
    // index counts towards the limit; set anew when the player agrees to a download over mobile
    // data.
    std::int64_t startTime = 0;
    engine::TimerHandle tick = 0;
    engine::HttpTransferId request = 0;  // the version file or the index
    int channel = 1;
    std::string env;
    Handler handler;
    std::string newFolder, currFolder;
    // Bumped by clean and every end, so callbacks of what was cut off do nothing.
    std::uint64_t generation = 0;
};

State& S() {
    static State s;
    return s;
}

// Kept outside State because it outlives clean: one redirect is allowed per run, and only reset
// gives it back.
bool& redirected() {
    static bool done = false;
    return done;
}

// Both pointers belong to the updater and are only borrowed here, so it has to clear them through
// setRunningUpdater before they go away.
struct RunningUpdater {
    const LoadAppParams* params = nullptr;
    engine::NativeHost* host = nullptr;
};

RunningUpdater& running() {
    static RunningUpdater r;
    return r;
}

const LoadAppParams* record() { return running().params; }
std::string workPath() { return record() ? record()->work_path : std::string(); }
// Without a start-up record the limit is 60 seconds and the work path is empty.
int limitSeconds() { return record() ? record()->seconds : 60; }
engine::Scheduler& scheduler() { return engine::Director::instance().scheduler(); }
// Rounded down, so with a limit of 60 the downloads stop between 60 and 61 seconds after the
// start: begun at 100.9 (100), they are over at 161.0 (161 - 100 = 61 > 60).
std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::floor(scheduler().now())); }

void log(std::initializer_list<std::string> values) { loader_file::logFile(values); }

// The parameter is an unsigned char because tolower is undefined for negative values, which a
// plain char may hold.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool hasScriptVersion(const json& index) { return index.is_object() && index.contains("scriptVersion"); }
// 0 stands for a missing or unreadable version, so any real offer is higher.
std::int64_t versionOf(const json& index) {
    return hasScriptVersion(index) ? loader_file::checkint(index["scriptVersion"]) : 0;
}
// The work path must end with "/", since nothing is put between: "w/" and 12 give "w/12/".
std::string folderOf(std::int64_t version) { return workPath() + std::to_string(version) + "/"; }
// A missing member reads as null, so two indexes that both lack a member compare equal in decide.
// The result refers into the object and lives no longer than it does.
const json& member(const json& object, const char* name) {
    static const json none;
    if (!object.is_object()) return none;
    const auto it = object.find(name);
    return it == object.end() ? none : *it;
}
std::string text(const json& object, const char* name) {
    const json& value = member(object, name);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// "?" + the time, or "&" + the time when the address already has a query.
std::string withTimeQuery(const std::string& url) {
    // The changing number makes the address a new one each second, so a cache that goes by the
    // address does not answer with an old file.
    return url + (url.find('?') == std::string::npos ? "?" : "&") + std::to_string(std::time(nullptr));
}

// Names from the server become paths: relative, no "..", no back slashes.
bool safeAssetPath(const std::string& path) {
    return engine::isSafeRelativePath(path) && path.find('\\') == std::string::npos;
}

// The assets of an index as entries; absent when any entry is unusable.
std::optional<std::map<std::string, Entry>> assetsOf(const json& index) {
    // Each asset is a path with an array of size and digest: "a.png": [120, "AB12"] becomes size
    // 120 and digest "ab12". Further array elements are ignored. One bad entry refuses the whole
    // index, since installing the rest would make an index current whose files are not all there.
    const json& assets = member(index, "assets");
    if (!assets.is_object()) return std::nullopt;
    std::map<std::string, Entry> out;
    for (const auto& [path, value] : assets.items()) {
        if (!safeAssetPath(path)) return std::nullopt;
        if (!value.is_array() || value.size() < 2 || !value[1].is_string()) return std::nullopt;
        const auto size = engine::wholeNumber(value[0]);
        if (!value[0].is_number() || !size || *size < 0) return std::nullopt;
        out[path] = Entry{static_cast<std::uint64_t>(*size), lower(value[1].get<std::string>())};
    }
    return out;
}

// Looks at one entry only, without the path and size checks of assetsOf, so it also serves the
// packaged and the current index as they were read from disk.
std::optional<std::string> digestOf(const json& index, const std::string& path) {
    const json& assets = member(index, "assets");
    if (!assets.is_object()) return std::nullopt;
    const auto it = assets.find(path);
    if (it == assets.end()) return std::nullopt;
    const json& entry = *it;
    if (!entry.is_array() || entry.size() < 2 || !entry[1].is_string()) return std::nullopt;
    return lower(entry[1].get<std::string>());
}

// md5 has to be in lower case already, as Entry and digestOf supply it; only the digest of the
// file is converted here. A missing or unreadable file counts as no match.
bool fileHasDigest(const std::string& path, const std::string& md5) {
    if (!loader_file::exists(path)) return false;
    auto digest = engine::md5HexOfFile(path);
    return digest && lower(*digest) == md5;
}

void emit(const std::string& event, const json& value) {
    if (S().handler) {
        // Called through a copy, because clean inside the handler empties S().handler while the
        // call is still running.
        Handler handler = S().handler;  // the handler may end the scene that owns it
        handler(event, value);
    }
}

void setState(const std::string& name) {
    S().state = name;
    log({"state", name});
    emit("state", name);
}

// Rounded up and capped: 1 of 3 bytes gives (100 + 2) / 3 = 34, and 999 of 1000 already gives 100,
// so 100 does not prove that all files are in. With nothing to download it is 100, which also
// avoids dividing by zero.
int percent() {
    if (S().totalBytes == 0) return 100;
    const std::uint64_t done = std::min(S().downloadedBytes, S().totalBytes);
    return static_cast<int>((done * 100 + S().totalBytes - 1) / S().totalBytes);
}

void progress(int value) { emit("progress", value); }

void stopTransfers() {
    if (S().tick) scheduler().unschedule(S().tick);
    S().tick = 0;
    loader_http::cancel(S().request);
    S().request = 0;
    // The loop relies on cancel not calling back: a failure callback would erase from doingList
    // while it is being walked.
    for (auto& [path, running] : S().doingList) loader_http::cancel(running.transfer);
    S().doingList.clear();
}

// Runs at every end, failed ones included, so the version in use is found first even when nothing
// was updated. The look at the front keeps repeated updates from adding the same folder again.
void putCurrentFirst() {
    if (!hasScriptVersion(S().currIndex)) return;
    const std::string folder = folderOf(versionOf(S().currIndex));
    engine::FileUtils& files = engine::FileUtils::shared();
    const auto paths = files.searchPaths();
    if (!paths.empty() && paths.front() == folder) return;
    files.addSearchPath(folder, true);
}

// The common way out. The transfers stop and the generation moves on before the closing events,
// and the state is already "end" when "success" or "fail" is sent, so a handler can call update
// again from there.
void end(bool ok, const std::string& message) {
    log({ok ? "success" : "fail", message});
    progress(100);
    putCurrentFirst();
    stopTransfers();
    ++S().generation;
    setState("end");
    emit(ok ? "success" : "fail", message);
}

void fail(const std::string& message) { end(false, message); }

// --- files -------------------------------------------------------------------------------

void finishFiles() {
    // Also reached through the time limit and the file limit, with files still waiting or in
    // flight. The update then fails, but the files that did arrive stay in the new folder, where
    // the next downFiles finds them by digest.
    setState("downFilesEnd");
    const bool complete = S().failed.empty() && S().downList.empty() && S().doingList.empty();
    if (!complete) return fail("errorUnknown");
    // The downloads were written without a flush each; one flush of the file system before the
    // new index becomes current, so the index never names files a power loss has emptied.
    // Copies from the current folder are flushed as they are made.
    if (S().unflushed) engine::FileUtils::shared().flushFileSystem(S().newFolder);
    auto content = loader_file::readFile(workPath() + kNewIndex);
    if (!content || !loader_file::writeFile(workPath() + kCurrIndex, *content)) {
        // The old index and its folder stay in use; the new folder serves the next start.
        log({"cannot write", kCurrIndex});
        return fail("errorUnknown");
    }
    // Only after the new index is written: until then the index on disk still names the old
    // folder, and a stop in between would leave it without files.
    if (S().currFolder != S().newFolder) loader_file::rmdir(S().currFolder);
    // Has to be set before end, whose putCurrentFirst takes the folder from currIndex.
    S().currIndex = S().newIndex;
    end(true, "updateSuccess");
}

void tick();

// Called from the loop of tick, which has already taken the path off downList. Books the file in
// doingList and leaves the rest to three callbacks, which find it again by its path.
void startDownload(const std::string& path, const Entry& entry) {
    const std::uint64_t generation = S().generation;
    const std::string target = S().newFolder + path;
    const std::string folder = loader_file::pathinfo(target).dirname;
    // insert reports true only the first time, so each folder is made once per file phase, not
    // once per file.
    if (S().madeFolders.insert(folder).second) loader_file::mkdir(folder, true);
    Running& running = S().doingList[path];
    running.entry = entry;
    // Counts starts, not successes: a file that fails uses up its share of MAX_FILES too.
    ++S().startedFiles;
    // Allows one second per 10240 bytes but at least 10: a file of 1048576 bytes gets 102.4
    // seconds, and anything up to 102400 bytes gets 10.
    const double timeout = std::max(10.0, static_cast<double>(entry.size) / 10240.0);
    // The server stores files under their digest, not their path. Nothing is put between the two
    // parts, so downloadURL has to bring its own separator.
    const std::string url = text(S().version, "downloadURL") + entry.md5;
    running.transfer = loader_http::download(
        url, target,
        [generation, path](const std::string&, const std::string& md5) {
            if (generation != S().generation) return;
            auto it = S().doingList.find(path);
            if (it == S().doingList.end()) return;
            // Copied because the erase destroys the entry. The erase comes before tick, which
            // needs the free place to start the next file.
            const Running done = it->second;
            S().doingList.erase(it);
            // The file with the wrong bytes stays on disk for now; the resume check of the next
            // downFiles finds the mismatch and removes it. The other downloads go on, so that they
            // need not be repeated.
            if (md5 != done.entry.md5) {
                log({"wrong digest", path});
                S().failed.insert(path);
                return tick();
            }
            S().unflushed = true;
            // Adds what the progress calls have not counted: of 1000 bytes with 700 reported, the
            // last 300. If all were reported, nothing is added twice.
            if (done.entry.size > done.counted) S().downloadedBytes += done.entry.size - done.counted;
            ++S().downloadedFiles;
            progress(percent());
            if (generation == S().generation) tick();  // unless the progress handler ended the update
        },
        [generation, path](long, int, const std::string&) {
            // erase returns 0 when the file is no longer in flight, and the call is then ignored.
            // A failed file is not tried again in this update.
            if (generation != S().generation || !S().doingList.erase(path)) return;
            S().failed.insert(path);
            tick();
        },
        timeout,
        [generation, path](std::uint64_t total, std::uint64_t received) {
            if (generation != S().generation) return;
            auto it = S().doingList.find(path);
            if (it == S().doingList.end()) return;
            Running& r = it->second;
            if (total > 0) r.entry.size = total;  // what the server says wins for this file's bytes
            // received is a running total, so only the growth is added: after 300 and then 500,
            // the second call adds 200.
            if (received > r.counted) {
                S().downloadedBytes += received - r.counted;
                r.counted = received;
                progress(percent());
            }
        });
    // An id of 0 means that no transfer began, so the failure is booked here. tick is not called,
    // since its loop is what is running; the timer's next tick ends the phase if this was the last
    // file.
    if (!running.transfer) {
        S().doingList.erase(path);
        S().failed.insert(path);
    }
}

// Every 0.1 s, and as soon as a download ends: a free place is taken by the next file at once
// and the last file ends the phase, so the downloads never wait for the tick.
void tick() {
    if (S().downList.empty() && S().doingList.empty()) return finishFiles();
    // No more than MAX_FILES are fetched in one update; the rest wait for the next start.
    if (S().doingList.empty() && S().startedFiles >= MAX_FILES) return finishFiles();
    // Ends the phase even with downloads in flight; end then cancels them.
    if (nowSeconds() - S().startTime > limitSeconds()) return finishFiles();
    // Fills the free places: with 3 in flight and 10 waiting, one starts.
    while (static_cast<int>(S().doingList.size()) < MAX_DOWNLOADS && !S().downList.empty() &&
           S().startedFiles < MAX_FILES) {
        auto it = S().downList.begin();
        // Path and entry are copied before the erase, which destroys what the iterator points to.
        const std::string path = it->first;
        const Entry entry = it->second;
        S().downList.erase(it);
        startDownload(path, entry);
    }
}

// The first batch starts at once; the tick then keeps the downloads going.
void startTick() {
    // Scheduled before the first tick, because that one may already end the update when nothing
    // has to be downloaded. end can only stop a timer whose handle is stored; one set up
    // afterwards would go on ticking.
    S().tick = scheduler().schedule([](double) { tick(); }, TICK_SECONDS);
    tick();
}

std::string mebibytes(std::uint64_t bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(bytes) / 1048576.0);
    return buffer;
}

// Strikes off the list each file that is already in the new folder, can be copied from the current
// one, or equals the packaged one. What is left is downloaded. An empty list is fine: progress is
// 100 and the first tick installs the index.
void downFiles(std::map<std::string, Entry> assets) {
    setState("downFiles");
    // The same choice as the installed version in decide: the current index if there is one, else
    // the packaged one.
    S().currFolder = folderOf(hasScriptVersion(S().currIndex) ? versionOf(S().currIndex) : versionOf(S().rawIndex));
    S().newFolder = folderOf(versionOf(S().version));
    // Folders that are not there hold no file to resume or reuse: no look per file.
    const bool resumable = loader_file::exists(S().newFolder);
    const bool reusable = S().currFolder != S().newFolder && loader_file::exists(S().currFolder);
    // Must follow the look for the new folder: made earlier, it would always seem to be there and
    // each file would be checked for nothing.
    loader_file::mkdir(S().newFolder, true);

    S().unflushed = false;
    for (auto it = assets.begin(); it != assets.end();) {
        const std::string& path = it->first;
        const Entry& entry = it->second;
        const std::string target = S().newFolder + path;
        bool drop = false;
        if (resumable && loader_file::exists(target)) {  // resume
            drop = fileHasDigest(target, entry.md5);
            // The bytes are right, but they may come from a start that ended before its flush, so
            // this one has to flush them.
            if (drop) S().unflushed = true;
            if (!drop) loader_file::removeFile(target);
        }
        if (!drop && reusable && fileHasDigest(S().currFolder + path, entry.md5)) {  // reuse
            loader_file::mkdir(loader_file::pathinfo(target).dirname, true);
            // The copy is read back and compared; if it is not intact it is removed and the file
            // is looked for in the package or downloaded.
            drop = loader_file::copyFile(S().currFolder + path, target) && fileHasDigest(target, entry.md5);
            if (!drop) loader_file::removeFile(target);
        }
        // The file is left out of the new folder, and the packaged one is found through the later
        // search paths. A file the packaged index does not list has no digest and matches nothing.
        if (!drop) drop = digestOf(S().rawIndex, path) == entry.md5;  // packaged
        // Both path and entry refer into the map element, so the erase has to be the last step of
        // the round.
        it = drop ? assets.erase(it) : std::next(it);
    }

    S().downList = std::move(assets);
    S().totalBytes = 0;
    // Only what is left counts, so the progress and the size shown to the player leave out files
    // that were resumed, reused or packaged.
    for (const auto& [path, entry] : S().downList) S().totalBytes += entry.size;
    S().totalFiles = static_cast<int>(S().downList.size());
    S().downloadedBytes = 0;
    S().downloadedFiles = 0;
    S().startedFiles = 0;
    S().failed.clear();
    S().madeFolders.clear();
    progress(percent());

    // Exactly 2097152 bytes still pass without a question. While the alert is open no timer runs,
    // so the time limit cannot strike.
    if (S().totalBytes > WWAN_PROMPT_BYTES && !engine::Network::shared().isWiFi()) {
        std::string desc = text(S().version, "desc");
        if (desc.empty()) desc = "发现新的资源包需要下载，建议您立即下载。";
        const std::uint64_t generation = S().generation;
        loader_device::showAlert({"温馨提示", desc + "\n大小：" + mebibytes(S().totalBytes) + "M", {"取消", "下载"},
                                  [generation](int button) {
                                      if (generation != S().generation) return;
                                      // Buttons count from 1 in the order given, so 1 is the
                                      // cancel button and any other answer starts the download.
                                      if (button == 1) return fail("user cancel in WWAN.");
                                      // The time limit is for the download, not for the player's answer.
                                      S().startTime = nowSeconds();
                                      startTick();
                                  }});
        return;
    }
    startTick();
}

// --- index -------------------------------------------------------------------------------

void downIndex() {
    setState("downIndex");
    const std::string url = text(S().version, "indexURL");
    const std::string target = workPath() + kNewIndex;
    const std::uint64_t generation = S().generation;
    if (url.empty()) {
        setState("downIndexEnd");
        return fail("download index file fail");
    }
    S().request = loader_http::download(
        withTimeQuery(url), target,
        [generation, target](const std::string&, const std::string& md5) {
            if (generation != S().generation) return;
            S().request = 0;
            setState("downIndexEnd");
            // Compared before the file is parsed, so an index that was cut short or replaced never
            // reaches the decoder.
            if (md5 != lower(text(S().version, "indexSign")))
                return fail("check new index file sign fail");
            auto index = loader_file::loadJsonFile(target);
            if (!index || !hasScriptVersion(*index)) return fail("decode new index file fail");
            // The files go to the folder of the version file's number and the search path uses
            // the index's: an index for another version would install under the wrong name.
            if (versionOf(*index) != versionOf(S().version)) {
                log({"new index version differs from the version file"});
                return fail("decode new index file fail");
            }
            auto assets = assetsOf(*index);
            if (!assets) {
                log({"new index has unusable assets"});
                return fail("decode new index file fail");
            }
            // Kept apart from currIndex until finishFiles, so a failure in the file phase leaves
            // the version in use unchanged.
            S().newIndex = std::move(*index);
            setState("downIndexEnd");
            downFiles(std::move(*assets));
        },
        [generation](long, int, const std::string&) {
            if (generation != S().generation) return;
            S().request = 0;
            setState("downIndexEnd");
            fail("download index file fail");
        });
}

// --- version file ------------------------------------------------------------------------

bool listsChannel(const json& list) {
    if (!list.is_array()) return false;
    for (const json& id : list)
        if (loader_file::checkint(id) == S().channel) return true;
    return false;
}

void downVersion(const std::string& redirectUrl);

// True when the redirect was taken (or the update has ended on it).
bool tryRedirect() {
    const json& v = S().version;
    const std::string url = text(v, "redirectURL");
    const json channels = member(v, "redirectChannels");
    // An empty or missing list admits every channel here, whereas decide redirects an open channel
    // only when the list names it. With an empty list, therefore, only channels shut out by
    // openChannels follow the redirect.
    const bool listed = loader_file::tableCount(channels) == 0 || listsChannel(channels);
    if (url.size() < 8 || !listed) return false;
    if (redirected()) {
        fail("CAN'T REDIRECT IN REDIRECT");
        // True although it failed: the update has ended, and the caller must not fail it a second
        // time.
        return true;
    }
    // Set before the second version file is fetched, so a redirect found in that one is refused
    // and two files cannot send the client back and forth.
    redirected() = true;
    downVersion(url);
    return true;
}

// The order matters: environment first, then the channel rules, and only then the comparison with
// the package, so a redirected channel is sent on even if this file's versions do not fit.
void decide() {
    const json& v = S().version;
    // The type is checked as well, because text turns a missing envId into "", which would equal
    // an environment that was never set.
    if (!member(v, "envId").is_string() || text(v, "envId") != S().env) return fail("result.envId not equal ENV_ID");
    const json open = member(v, "openChannels");
    if (loader_file::tableCount(open) > 0 && !listsChannel(open)) {
        if (!tryRedirect()) fail("NOT IN OPEN OR REDIRECT");
        return;
    }
    if (listsChannel(member(v, "redirectChannels"))) {
        if (!tryRedirect()) fail("NOT IN OPEN OR REDIRECT");
        return;
    }
    if (member(v, "mainVersion") != member(S().rawIndex, "mainVersion")) return fail("MAIN VERSION IS NOT EQUAL!");
    if (member(v, "gameId") != member(S().rawIndex, "gameId") ||
        member(v, "branchId") != member(S().rawIndex, "branchId"))
        return fail("PARAMS CHECK FAIL!");
    const std::int64_t offered = versionOf(v);
    const std::int64_t installed =
        hasScriptVersion(S().currIndex) ? versionOf(S().currIndex) : versionOf(S().rawIndex);
    // With version 12 installed, an offer of 12 or 11 ends as a success without download, and 13
    // goes on to the index.
    if (offered <= installed) return end(true, "noNewVersion");
    downIndex();
}

// An empty redirectUrl means the normal start: the current index names the address, and the
// setting or the packaged index steps in when it does not.
void downVersion(const std::string& redirectUrl) {
    setState("downVersion");
    progress(0);
    std::string url = redirectUrl;
    if (url.empty()) url = text(S().currIndex, "versionURL");
    // The packaged index is written when the client is built; a run against an update server
    // on another host names that server's version file in this setting instead.
    if (url.empty()) url = Settings::get("UPDATE_VERSION_URL", text(S().rawIndex, "versionURL"));
    if (url.empty()) return fail("get Version URL fail");
    const std::uint64_t generation = S().generation;
    S().request = loader_http::get(
        withTimeQuery(url),
        [generation](const std::string& body) {
            if (generation != S().generation) return;
            S().request = 0;
            setState("downVersionEnd");
            // No JSON object is shorter than "{}".
            if (body.size() < 2) return fail("download version fail");
            auto decoded = engine::parseJson(body);
            // Just these two members are required here; the others are read through member and
            // text, which give null or "" when they are missing.
            if (!decoded || !decoded->is_object() || !decoded->contains("scriptVersion") ||
                !decoded->contains("mainVersion"))
                return fail("decode version file fail");
            S().version = std::move(*decoded);
            decide();
        },
        [generation] {
            if (generation != S().generation) return;
            S().request = 0;
            setState("downVersionEnd");
            fail("download version fail");
        });
}

// A current index left from before the installed package: another main version, or a script
// version that is not above the packaged one, would shadow the newer packaged files.
void dropStaleCurrentIndex() {
    if (!hasScriptVersion(S().currIndex) || !S().rawIndex.is_object()) return;
    const bool sameMain = member(S().currIndex, "mainVersion") == member(S().rawIndex, "mainVersion");
    // With 20 packaged, a current 21 of the same main version stays, while 20 or 18 goes together
    // with its folder.
    if (sameMain && versionOf(S().currIndex) > versionOf(S().rawIndex)) return;
    log({"stale current index dropped", std::to_string(versionOf(S().currIndex))});
    loader_file::rmdir(folderOf(versionOf(S().currIndex)));
    loader_file::removeFile(workPath() + kCurrIndex);
    // Last, because the folder to remove is worked out from this index.
    S().currIndex = json();
}

}  // namespace

void setRunningUpdater(const LoadAppParams* params, engine::NativeHost* host) { running() = {params, host}; }

// Works once until clean empties the state again. A missing or damaged index file leaves null in
// its place, which update reports as a failure only when neither index has a version.
void init() {
    if (!S().state.empty()) {
        log({"init again ignored"});
        return;
    }
    const LoadAppParams* p = record();
    engine::NativeHost* host = running().host;
    if (p) {
        // A number past the int range counts as no answer.
        const auto id = engine::narrowed<int>(
            loader_device::getChannelId(host, p->java_channel_params, p->oc_channel_params));
        // An absent, zero or negative channel number becomes 1.
        S().channel = std::max(1, id.value_or(0));
        S().env = loader_device::getEnvId(host, p->java_env_params, p->oc_env_params);
    }
    loader_file::mkdir(workPath(), true);
    // Set directly rather than through setState, so no event is sent.
    S().state = "init";
    auto curr = loader_file::loadJsonFile(workPath() + kCurrIndex);
    S().currIndex = curr && curr->is_object() ? *curr : json();
    auto rawText = loader_file::readResFile(kRawIndex);
    auto raw = rawText ? engine::parseJson(*rawText) : std::nullopt;
    S().rawIndex = raw && raw->is_object() ? *raw : json();
    if (S().rawIndex.is_null()) log({"rawIndexReadFail"});
    dropStaleCurrentIndex();
}

// Without a network nothing is changed yet: the alert holds a copy of the handler and calls update
// again on each retry.
void update(Handler handler) {
    if (!engine::Network::shared().isInternetReachable()) {
        loader_device::showAlert({"网络错误", "当前无可用的网络连接，请检查后再重试！", {"重试"},
                                  [handler](int) { update(handler); }});
        return;
    }
    // In any other state the module is not initialised or an update is running; the call is then
    // dropped and its handler hears nothing.
    if (S().state != "init" && S().state != "end") return;
    S().startTime = nowSeconds();
    S().handler = std::move(handler);
    S().downList.clear();
    S().doingList.clear();
    S().failed.clear();
    setState("start");
    if (!loader_device::isAndroid() && !loader_device::isIOS()) return fail("LOADER NOT SUPPORT THIS PLATFORM.");
    if (!hasScriptVersion(S().currIndex) && !hasScriptVersion(S().rawIndex))
        return fail("No version Info or not init!");
    // finishFiles installs whatever this file holds, so a leftover of an earlier attempt must not
    // be there.
    loader_file::removeFile(workPath() + kNewIndex);
    if (text(S().rawIndex, "envId") != S().env || !member(S().rawIndex, "envId").is_string())
        return fail("raw env id not equal ENV_ID");
    downVersion("");
}

// Moving the generation on silences callbacks already on their way. The generation itself, the
// channel and the environment are kept, and update is refused until the next init.
void clean() {
    stopTransfers();
    ++S().generation;
    loader_device::cancelAlert();
    S().state.clear();
    S().rawIndex = S().currIndex = S().newIndex = json();
    S().handler = nullptr;
}

std::optional<std::string> hasNewUpdatePackage() {
    auto digest = digestOf(S().currIndex, kLoaderPackage);
    // A package missing from the packaged index has no digest there and so counts as new; an equal
    // digest means the client already has it.
    if (!digest || digest == digestOf(S().rawIndex, kLoaderPackage)) return std::nullopt;
    const std::string path = folderOf(versionOf(S().currIndex)) + kLoaderPackage;
    // A copy that does not match its digest is not loaded: it may be cut or damaged.
    if (!fileHasDigest(path, *digest)) return std::nullopt;
    return path;
}

// Says only that the index lists the path, not that the file is there: downFiles leaves files that
// equal the packaged ones out of the version folder.
std::optional<std::string> getCurrPathByIndex(const std::string& path) {
    if (!digestOf(S().currIndex, path)) return std::nullopt;
    return folderOf(versionOf(S().currIndex)) + path;
}

const std::string& state() { return S().state; }
int channelId() { return S().channel; }
const std::string& envId() { return S().env; }
const nlohmann::json& currIndex() { return S().currIndex; }

void reset() {
    // Comes first because it stops the timer and transfers by the ids in the state, which the next
    // line throws away.
    clean();
    S() = State{};
    redirected() = false;
}

}  // namespace loader
