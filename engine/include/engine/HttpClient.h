#pragma once
// HTTP transfers over libcurl's multi interface, driven from the frame loop: while any
// transfer is open the client polls curl once per scheduler update, so nothing blocks and
// no thread of ours is involved. Every callback runs inside that poll, never inside send().
//
// Time-outs are measured on the scheduler's clock (a FakeClock in tests); curl's own
// time-outs are off. A transfer ends in exactly one completion (response, transport
// failure or time-out) unless it is cancelled, or its owner token has expired, or the
// client is destroyed: then it ends silently and nothing is called any more.
//
// A POST is never sent twice by curl: it always goes on a connection of its own, which is
// closed after it (curl re-sends a request by itself when a reused connection turns out to be
// dead). So a POST reaches the server at most once per send().
//
// The scheduler must outlive the client.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Scheduler.h"

namespace engine {

using HttpTransferId = std::uint64_t;  // 0 never names a transfer
using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    enum class Method { Get, Post };

    Method method = Method::Get;
    std::string url;  // any query is part of it
    // Sent as given, in this order. A "Content-Type" here replaces the default one.
    HttpFields headers;

    // POST bodies, at most one form of them:
    // - formFields: plain (unencoded) names and values; the client form-encodes each one
    //   (application/x-www-form-urlencoded) and joins them as name=value&... in list order.
    //   Content-Type defaults to application/x-www-form-urlencoded.
    // - body: sent byte for byte (set the Content-Type header yourself).
    // - file: a multipart/form-data upload; the file part comes first, then every entry of
    //   formFields as a plain form part, in list order.
    HttpFields formFields;
    std::optional<std::string> body;
    struct FilePart {
        std::string fieldName;
        std::string filePath;
        std::string contentType;  // empty: application/octet-stream
    };
    std::optional<FilePart> file;

    double timeoutSeconds = 20.0;  // on the scheduler's clock; <= 0: no limit

    // The largest response body taken. A reply that announces more, or brings more, ends as
    // Failed (CURLE_FILESIZE_EXCEEDED) with nothing of its body. Text replies keep the default;
    // file downloads ask for kFileBodyLimit.
    static constexpr std::uint64_t kTextBodyLimit = 4 * 1024 * 1024;
    static constexpr std::uint64_t kFileBodyLimit = 128 * 1024 * 1024;
    std::uint64_t maxBodyBytes = kTextBodyLimit;

    // When set, the transfer belongs to this owner: once the owner is gone the transfer
    // is dropped without a callback (e.g. node->weak_from_this()).
    std::optional<std::weak_ptr<const void>> owner;
};

struct HttpResponse {
    enum class Outcome {
        Completed,  // a response arrived; any status, read `status`
        Failed,     // transport failure: refused, reset, unreadable upload file, ...
        TimedOut,   // no complete response within the time-out
    };

    HttpTransferId id = 0;
    Outcome outcome = Outcome::Failed;
    long status = 0;         // HTTP status; 0 when no response arrived
    std::string headerText;  // the raw header block of the final response, lines ending CR LF
    HttpFields headers;      // the same block parsed into names and values, in order
    std::string body;        // raw bytes, no charset conversion
    int errorCode = 0;       // curl's code; 0 for Completed
    std::string errorMessage;
    // A POST that failed or timed out after its request may have gone out: the server may
    // have acted on it, so its result is not known (read the state again; never send it
    // again blindly). False for GETs and for failures before anything was sent.
    bool mayHaveArrived = false;

    bool completed() const { return outcome == Outcome::Completed; }
    bool notKnown() const { return !completed() && mayHaveArrived; }
    // The value of the first header of that name (compared without case), or "".
    std::string header(std::string_view name) const;
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;
    // Bytes of the response body: expected total (0 when unknown) and received so far.
    // Called from the poll whenever the counts changed.
    using Progress = std::function<void(std::uint64_t total, std::uint64_t received)>;

    explicit HttpClient(Scheduler& scheduler);
    ~HttpClient();  // drops every open transfer silently
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpTransferId send(HttpRequest request, Completion onComplete, Progress onProgress = {});

    // The transfer ends now and never calls back. Harmless for finished or unknown ids.
    void cancel(HttpTransferId id);
    void cancelAll();

    bool isActive(HttpTransferId id) const;
    std::size_t activeCount() const;

    // One pass over curl: progress, completions, time-outs. The scheduler update runs it;
    // exposed for callers that drive transfers without a frame loop.
    void poll();
    // For a frame loop waiting for its next frame: waits up to `seconds` of real time for a
    // transfer to have something to read or write, then polls. False at once when nothing is
    // in flight.
    bool serveFor(double seconds);

    // Form-encodes the fields as the body of a form POST (name=value joined with "&").
    static std::string encodeForm(const HttpFields& fields);

private:
    struct Transfer;

    void ensurePolling();
    void removeTransfer(HttpTransferId id);

    Scheduler& scheduler_;
    void* multi_ = nullptr;  // CURLM*
    HttpTransferId nextId_ = 1;
    std::unordered_map<HttpTransferId, std::unique_ptr<Transfer>> transfers_;
    // Handles of finished transfers, reset for the next ones: a handle keeps its receive buffer,
    // so a run of downloads does not allocate and free one per file.
    std::vector<void*> idleHandles_;  // CURL*
    TimerHandle pollTimer_ = 0;
    bool unsent_ = false;  // transfers added since curl last ran
    std::shared_ptr<bool> alive_;
};

}  // namespace engine
