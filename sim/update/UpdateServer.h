#pragma once
// The update server of scripts and resources, on TestHttpServer: a version file, a resource
// index per published version (path -> [size, md5]) and the files by digest. Files can be
// made to misbehave one by one (wrong bytes, cut after the headers, slow, missing, moved), and
// the server counts the requests per file and the most file transfers it served at once.
//
//   GET /version.txt          the version file (JSON, or a raw body a test sets)
//   GET /index/<v>.txt        the index of version v
//   GET /files/<md5>          a file by its digest
//   GET /moved/<md5>          where a moved file is sent (302 from /files/<md5>)
//   GET /get?md5=<md5>        a file by its digest, for a download address with a query

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/TestHttpServer.h"

namespace test_support {

struct UpdateFileFault {
    bool corrupt = false;   // the bytes served differ from the digest
    bool cut = false;       // headers, then the connection closes
    double delaySeconds = 0;
    bool held = false;      // no reply until releaseHeld() (or the server stops)
    bool notFound = false;  // 404 with an error page
    bool moved = false;     // 302 to /moved/<md5>
};

class UpdateServer {
public:
    // What a published version claims to be for; the client's packaged index must agree.
    struct Identity {
        nlohmann::json mainVersion = "2.2";
        std::string envId = "n";
        nlohmann::json gameId = 102;
        nlohmann::json branchId = "android_sdk_rvka";
    };

    UpdateServer();                                    // 127.0.0.1, a port the kernel picks
    UpdateServer(const std::string& address, int port);
    ~UpdateServer();

    TestHttpServer& http() { return http_; }
    std::string versionURL() const { return http_.url("/version.txt"); }

    Identity& identity() { return identity_; }
    // The index of a set of files (path -> bytes) as the client reads it.
    nlohmann::json indexOf(const std::map<std::string, std::string>& files, std::int64_t version) const;
    // Serves these files as version `version` and makes the version file offer it.
    void publish(std::int64_t version, const std::map<std::string, std::string>& files);
    // The same for every file below a folder (paths relative to it, "/" separators).
    bool publishFolder(std::int64_t version, const std::string& folder);

    // The index paths of the version published last.
    std::vector<std::string> publishedPaths() const;

    // The version file served (a copy); patch() merges members into it, setVersionBody serves
    // raw bytes instead (nullopt: back to the JSON).
    nlohmann::json versionFile() const;
    void patchVersion(const nlohmann::json& members);
    void setVersionBody(std::optional<std::string> raw);
    // Serves raw bytes as the index of the published version; `sign` puts their digest in the
    // version file's indexSign.
    void setIndexBody(const std::string& raw, bool sign = true);

    void setFault(const std::string& path, UpdateFileFault fault);
    void clearFaults();
    // Lets every held reply go, now and from now on until the next clearFaults.
    void releaseHeld();

    // Requests for the file of that index path (by its digest) since the last clearCounts.
    std::size_t requestsFor(const std::string& path) const;
    std::size_t fileRequests() const;
    int peakTransfers() const { return peak_; }
    void clearCounts();

private:
    void routeFile(const std::string& md5);
    TestHttpReply serveFile(const std::string& md5, bool viaMove);

    Identity identity_;
    mutable std::mutex mutex_;
    nlohmann::json version_ = nlohmann::json::object();
    std::optional<std::string> rawVersion_;
    std::map<std::string, std::string> byDigest_;   // md5 -> bytes
    std::map<std::string, std::string> digestOf_;   // path -> md5 of the published version
    std::map<std::string, UpdateFileFault> faults_; // md5 -> fault
    std::condition_variable releasedCv_;
    bool released_ = false;
    std::atomic<int> active_{0};
    std::atomic<int> peak_{0};
    // Last: stopped first, so no request is served after the members above are gone.
    TestHttpServer http_;
};

}  // namespace test_support
