/*
 * Serves a published set of files over HTTP, with a version file that points to an index and an
 * index that lists each file's size and md5. publish fills the tables and registers the routes;
 * file requests then go through serveFile, which applies the fault set for that digest. Files and
 * faults are keyed by md5, and digestOf_ maps the current version's paths to them. mutex_ guards
 * these tables because handlers read them while the owner changes them.
 */
#include "sim/update/UpdateServer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/Md5.h"

namespace test_support {

using nlohmann::json;

// A file server keeps a connection for many requests, as web servers do by default, so the
// client's downloads are not each preceded by a new connection.
constexpr std::size_t kKeepAliveRequests = 1000;

UpdateServer::UpdateServer() { http_.setKeepAliveRequests(kKeepAliveRequests); }

UpdateServer::UpdateServer(const std::string& address, int port) : http_(address, port) {
    http_.setKeepAliveRequests(kKeepAliveRequests);
}

// Held replies must be let go before http_ is destroyed, or their handlers would still be waiting
// for a release when the server stops.
UpdateServer::~UpdateServer() { releaseHeld(); }

void UpdateServer::releaseHeld() {
    std::lock_guard lock(mutex_);
    released_ = true;
    releasedCv_.notify_all();
}

json UpdateServer::indexOf(const std::map<std::string, std::string>& files, std::int64_t version) const {
    json assets = json::object();
    // A five-byte file a.txt becomes "a.txt": [5, "<md5>"]. The explicit json::array fixes that
    // shape.
    for (const auto& [path, bytes] : files) assets[path] = json::array({bytes.size(), engine::md5Hex(bytes)});
    return {{"scriptVersion", version},
            {"mainVersion", identity_.mainVersion},
            {"envId", identity_.envId},
            {"gameId", identity_.gameId},
            {"branchId", identity_.branchId},
            {"versionURL", versionURL()},
            {"assets", assets}};
}

void UpdateServer::publish(std::int64_t version, const std::map<std::string, std::string>& files) {
    // The index is dumped once: indexSign is the md5 of this exact string, so the same string must
    // be the one served.
    const std::string index = indexOf(files, version).dump();
    const std::string indexPath = "/index/" + std::to_string(version) + ".txt";
    {
        std::lock_guard lock(mutex_);
        // Only the path table is cleared. byDigest_ keeps the bytes of earlier versions, so their
        // file routes still work.
        digestOf_.clear();
        for (const auto& [path, bytes] : files) {
            const std::string md5 = engine::md5Hex(bytes);
            digestOf_[path] = md5;
            byDigest_[md5] = bytes;
        }
        version_ = {{"scriptVersion", version},
                    {"mainVersion", identity_.mainVersion},
                    {"envId", identity_.envId},
                    {"gameId", identity_.gameId},
                    {"branchId", identity_.branchId},
                    {"indexURL", http_.url(indexPath)},
                    {"indexSign", engine::md5Hex(index)},
                    {"downloadURL", http_.url("/files/")}};
        rawVersion_.reset();
    }
    http_.route("GET", indexPath, TestHttpReply{200, {}, "text/plain", index});
    // The body is chosen at request time, so patchVersion and setVersionBody take effect without a
    // new route. A raw body wins over the JSON until it is reset or the next publish drops it.
    http_.route("GET", "/version.txt", [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        return TestHttpReply{200, {}, "text/plain", rawVersion_ ? *rawVersion_ : version_.dump()};
    });
    for (const auto& [path, bytes] : files) routeFile(engine::md5Hex(bytes));
    // The same files for a download address that ends in a query: /get?md5=<md5>.
    http_.route("GET", "/get", [this](const RecordedRequest& request) {
        // Passing true for viaMove makes this address serve the bytes even when the file has the
        // moved fault.
        for (const auto& [name, value] : request.query)
            if (name == "md5") return serveFile(value, true);
        return TestHttpReply{404, {}, "text/plain", "no md5"};
    });
}

bool UpdateServer::publishFolder(std::int64_t version, const std::string& folder) {
    namespace stdfs = std::filesystem;
    std::error_code error;
    if (!stdfs::is_directory(folder, error)) return false;
    std::map<std::string, std::string> files;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A file at folder/res/a.png is keyed "res/a.png"; generic_string gives "/" on every
        // platform.
        files[stdfs::relative(entry.path(), folder).generic_string()] = bytes.str();
    }
    publish(version, files);
    return true;
}

std::vector<std::string> UpdateServer::publishedPaths() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const auto& [path, md5] : digestOf_) paths.push_back(path);
    return paths;
}

json UpdateServer::versionFile() const {
    std::lock_guard lock(mutex_);
    return version_;
}

// The merge is one level deep: null removes a member, and a nested object replaces the old one
// whole. The next publish rebuilds version_ and drops these changes.
void UpdateServer::patchVersion(const json& members) {
    std::lock_guard lock(mutex_);
    for (const auto& [name, value] : members.items()) {
        if (value.is_null())
            version_.erase(name);
        else
            version_[name] = value;
    }
}

void UpdateServer::setVersionBody(std::optional<std::string> raw) {
    std::lock_guard lock(mutex_);
    rawVersion_ = std::move(raw);
}

// Replaces the index route of the version published last, so publish must come first. With sign
// false the old indexSign stays and no longer matches the new body.
void UpdateServer::setIndexBody(const std::string& raw, bool sign) {
    std::string indexUrl;
    {
        std::lock_guard lock(mutex_);
        if (sign) version_["indexSign"] = engine::md5Hex(raw);
        indexUrl = version_.value("indexURL", "");
    }
    const std::string prefix = http_.url("");
    // Strips the server's own address to get the route path. substr throws when the start lies
    // past the end, hence the min for an indexURL shorter than the prefix.
    http_.route("GET", indexUrl.substr(std::min(prefix.size(), indexUrl.size())),
                TestHttpReply{200, {}, "text/plain", raw});
}

// The fault is stored under the file's digest, so paths with identical bytes share it. A path
// missing from the last published version is ignored.
void UpdateServer::setFault(const std::string& path, UpdateFileFault fault) {
    std::lock_guard lock(mutex_);
    auto it = digestOf_.find(path);
    if (it != digestOf_.end()) faults_[it->second] = fault;
}

void UpdateServer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    // Makes later held faults wait again after a releaseHeld.
    released_ = false;
}

void UpdateServer::routeFile(const std::string& md5) {
    http_.route("GET", "/files/" + md5, [this, md5](const RecordedRequest&) { return serveFile(md5, false); });
    http_.route("GET", "/moved/" + md5, [this, md5](const RecordedRequest&) { return serveFile(md5, true); });
}

TestHttpReply UpdateServer::serveFile(const std::string& md5, bool viaMove) {
    const int now = ++active_;
    int peak = peak_.load();
    // Raises peak_ to now without a lock. A failed exchange reloads peak: if now is 3 and another
    // thread has just stored 4, the loop ends and 4 stays.
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
    UpdateFileFault fault;
    std::string bytes;
    {
        // Fault and bytes are copied so that the delay below runs without the lock and other
        // requests can proceed. A reply already past this point keeps its fault even if
        // clearFaults runs.
        std::lock_guard lock(mutex_);
        if (auto it = faults_.find(md5); it != faults_.end()) fault = it->second;
        bytes = byDigest_[md5];
    }
    if (fault.delaySeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(fault.delaySeconds));
    if (fault.held) {
        std::unique_lock lock(mutex_);
        // The wait gives up mutex_ while blocked, and returns at once if the release came earlier.
        releasedCv_.wait(lock, [this] { return released_; });
    }
    TestHttpReply reply{200, {}, "application/octet-stream", bytes};
    // Keeping the length means the size still agrees with the index and only the md5 check can
    // catch it. An empty file has no byte to change, so it gets one.
    if (fault.corrupt) reply.body = bytes.empty() ? std::string("x") : std::string(bytes.size(), '\x5a');
    if (fault.cut) reply.breakAfterHeaders = true;
    // Later faults override earlier ones, since the whole reply is replaced: notFound discards
    // corrupt and cut. With moved and corrupt both set, /files/ answers 302 and /moved/ then sends
    // the wrong bytes.
    if (fault.notFound) reply = TestHttpReply{404, {}, "text/html", "<html>not found</html>"};
    if (fault.moved && !viaMove)
        reply = TestHttpReply{302, {{"Location", http_.url("/moved/" + md5)}}, "text/plain", ""};
    --active_;
    return reply;
}

// Counts requests to /files/ only, so the follow-up to /moved/ is not counted twice. Paths with
// identical bytes share one count.
std::size_t UpdateServer::requestsFor(const std::string& path) const {
    std::string md5;
    {
        std::lock_guard lock(mutex_);
        auto it = digestOf_.find(path);
        if (it == digestOf_.end()) return 0;
        md5 = it->second;
    }
    const auto seen = http_.requests();
    return std::count_if(seen.begin(), seen.end(),
                         [&](const RecordedRequest& r) { return r.path == "/files/" + md5; });
}

std::size_t UpdateServer::fileRequests() const {
    const auto seen = http_.requests();
    return std::count_if(seen.begin(), seen.end(),
                         [](const RecordedRequest& r) { return r.path.rfind("/files/", 0) == 0; });
}

void UpdateServer::clearCounts() {
    http_.clearRequests();
    // active_ is left alone, so transfers still running count towards the next peak.
    peak_ = 0;
}

}  // namespace test_support
