/*
 * Runs HTTP requests without blocking, by driving one curl multi handle from a scheduler update.
 * Sending a request builds a transfer that owns whatever curl points at, and the update is
 * registered when needed and dropped once no transfer is left. Inside curl's callbacks data is
 * just stored; the caller's progress and completion functions run later from the polling step, so
 * they may send, cancel or destroy the client. Finished or cancelled transfers hand their easy
 * handles to a small idle pool for the next request.
 */
#include "engine/HttpClient.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>

#include "engine/ErrorBoundary.h"
#include "engine/Log.h"
#include "engine/UrlEncode.h"

namespace engine {

namespace {

// curl's global setup must come before other curl use and must not run twice at once, so the first
// client to be constructed does it for the whole process.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The casts matter too: std::tolower is undefined for negative values, which a plain char
// above 127 can be.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Header lines arrive from curl with their line ending, so the back also loses CR and LF: " 12
// \r\n" becomes "12". A string of blanks alone ends up empty.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The type is long because curl_easy_setopt is variadic and reads this option as a long; an int
// would be passed with the wrong width on many platforms.
constexpr long kReceiveBufferBytes = 256 * 1024;
// Failures that come before a request can have left: nothing reached the server.
bool failedBeforeSending(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return true;
        // A code that is not listed counts as possibly sent. CURLE_RECV_ERROR, for example, lands
        // here, since the server may have acted on the request before the connection broke.
        default:
            return false;
    }
}

// As many idle handles as transfers usually run at once (the updater keeps four going).
constexpr std::size_t kIdleHandles = 8;

}  // namespace

// The first match wins when a header is repeated. An empty result means either that the header is
// absent or that its value is empty.
std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoreCase(key, name)) return value;
    return {};
}

// State of one request. curl holds raw pointers to this object, its error buffer, header list,
// form and post data, so it lives on the heap and must not move or die while its easy handle is in
// use.
struct HttpClient::Transfer {
    HttpTransferId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    std::string postData;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    HttpResponse response;
    Completion onComplete;
    Progress onProgress;
    // Without a value the transfer is tied to nobody. With one, poll drops the transfer silently
    // once the pointer has expired.
    std::optional<std::weak_ptr<const void>> owner;
    double deadline = -1;  // scheduler time; < 0: none

    std::uint64_t maxBody = HttpRequest::kTextBodyLimit;
    bool tooLarge = false;

    curl_off_t total = 0, received = 0;
    // The figures last handed to the progress callback. poll compares them with total and
    // received, so the callback runs only after a change.
    curl_off_t reportedTotal = 0, reportedReceived = 0;

    bool post = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    std::optional<std::string> failBeforeStart;  // reported by the next poll

    // The easy handle goes first because it still refers to the form and the header list. It is
    // null here when removeTransfer has put it into the idle pool.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (mime) curl_mime_free(mime);
        if (headerList) curl_slist_free_all(headerList);
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        // The room left is worked out by subtraction with a floor of zero, so nothing wraps
        // around. With maxBody 100 and 90 bytes held, a chunk of 10 is taken and one of 11 stops
        // the transfer.
        std::string& body = t->response.body;
        // Past the limit the transfer stops: curl ends it with a write error.
        if (size * count > t->maxBody - std::min<std::uint64_t>(t->maxBody, body.size())) {
            t->tooLarge = true;
            return 0;
        }
        if (body.empty()) {
            // Room for the announced length at once, instead of growing through copies.
            curl_off_t length = -1;
            // The length stays at -1 or 0 when the server announces none, and the body then simply
            // grows with each append.
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0 && length <= kMaxReserve && static_cast<std::uint64_t>(length) <= t->maxBody)
                body.reserve(static_cast<size_t>(length));
        }
        body.append(data, size * count);
        return size * count;
    }
    // A larger announcement is not trusted for the reservation; the body then grows as it comes.
    static constexpr curl_off_t kMaxReserve = 64 * 1024 * 1024;

    // curl delivers one full header line per call. It is split at the first colon, so "X-Time:
    // 10:30" gives the value "10:30". The blank line that ends a block has no colon and goes into
    // headerText alone.
    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto& r = static_cast<Transfer*>(self)->response;
        std::string_view line(data, size * count);
        // A new status line (after "100 Continue" or a redirect) starts a new block.
        if (line.starts_with("HTTP/")) {
            r.headerText.clear();
            r.headers.clear();
        }
        r.headerText.append(line);
        if (auto colon = line.find(':'); colon != std::string_view::npos && !line.starts_with("HTTP/"))
            r.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                   std::string(trim(line.substr(colon + 1))));
        // Any other count would make curl abort the transfer.
        return size * count;
    }

    // Just records the numbers; poll reports them later. Calling the user from here would let a
    // cancel remove the handle while curl is still working on it, which curl forbids. Returning 0
    // lets the transfer go on.
    static int onTransferInfo(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        t->total = dlTotal;
        t->received = dlNow;
        return 0;
    }
};

// alive_ is the token by which poll notices that a callback has destroyed the client: its weak
// copy expires together with this object.
HttpClient::HttpClient(Scheduler& scheduler)
    : scheduler_(scheduler), alive_(std::make_shared<bool>(true)) {
    initCurlOnce();
    multi_ = curl_multi_init();
}

// The order matters: cancelAll moves handles into the idle pool, so the pool is emptied after it,
// and the multi handle goes last, when no easy handle is attached any more. Completions of
// cancelled transfers are not called.
HttpClient::~HttpClient() {
    scheduler_.unschedule(pollTimer_);
    cancelAll();
    for (void* easy : idleHandles_) curl_easy_cleanup(static_cast<CURL*>(easy));
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// Keeps the order of the fields: a=1 and b=2 become "a=1&b=2". An empty list gives an empty
// string.
std::string HttpClient::encodeForm(const HttpFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += urlFormEncode(name);
        out += '=';
        out += urlFormEncode(value);
    }
    return out;
}

// Prepares the transfer and queues it; network work and callbacks wait for a poll, so the caller
// has the id before a completion can run. Even an unreadable upload file is reported that way. A
// GET ignores body, file and form fields; otherwise a file takes precedence over a body, and a
// body over plain form fields.
HttpTransferId HttpClient::send(HttpRequest request, Completion onComplete, Progress onProgress) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->response.id = t->id;
    t->onComplete = std::move(onComplete);
    t->onProgress = std::move(onProgress);
    t->owner = std::move(request.owner);
    t->maxBody = request.maxBodyBytes;
    // A time-out of zero or less leaves the deadline at -1, which means none.
    if (request.timeoutSeconds > 0) t->deadline = scheduler_.now() + request.timeoutSeconds;

    CURL* easy = nullptr;
    if (!idleHandles_.empty()) {
        easy = static_cast<CURL*>(idleHandles_.back());
        idleHandles_.pop_back();
    } else {
        easy = curl_easy_init();
    }
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Lets poll get from a finished easy handle back to its Transfer. The address stays good when
    // the unique_ptr moves into transfers_, as only the pointer moves.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    // Keeps curl from using signals, which would affect the whole process, for instance to time
    // out name lookups.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Addresses come from servers (configuration pointers, download lists): only the web
    // protocols are spoken, so such an address can never read or write a local file.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onTransferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t.get());
    // curl skips the transfer info callback unless progress is switched on here.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // Larger reads for file downloads: fewer receive calls and body callbacks per byte.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    // The scheduler's clock decides time-outs; curl's own stay off.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 0L);
    // A reply that announces a longer body is refused before any of it is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<std::uint64_t>(
                         request.maxBodyBytes, static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))));

    for (const auto& [name, value] : request.headers) {
        // "Name;" is curl's way to send a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    // No "Expect: 100-continue" round trip before bodies.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);

    if (request.method == HttpRequest::Method::Post) {
        // No kept-alive connection for a POST: curl would send it once more, unasked, when
        // such a connection drops before the answer.
        t->post = true;
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
    if (request.method == HttpRequest::Method::Get) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.file) {
        const auto& file = *request.file;
        // curl would open the file only during the transfer; checking now gives a clear message,
        // and the handle is then not added to the multi handle at all.
        if (::access(file.filePath.c_str(), R_OK) != 0) {
            t->failBeforeStart = "cannot read upload file " + file.filePath;
        } else {
            t->mime = curl_mime_init(easy);
            curl_mimepart* part = curl_mime_addpart(t->mime);
            curl_mime_name(part, file.fieldName.c_str());
            curl_mime_filedata(part, file.filePath.c_str());
            curl_mime_type(part, file.contentType.empty() ? "application/octet-stream"
                                                          : file.contentType.c_str());
            for (const auto& [name, value] : request.formFields) {
                curl_mimepart* field = curl_mime_addpart(t->mime);
                curl_mime_name(field, name.c_str());
                // Passing the size lets a value contain zero bytes.
                curl_mime_data(field, value.data(), value.size());
            }
            curl_easy_setopt(easy, CURLOPT_MIMEPOST, t->mime);
        }
    } else {
        // curl does not copy CURLOPT_POSTFIELDS, so the bytes must sit in the transfer before
        // their address is taken. The explicit size lets the body contain zero bytes.
        t->postData = request.body ? std::move(*request.body) : encodeForm(request.formFields);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postData.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->postData.c_str());
    }

    if (!t->failBeforeStart) {
        curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
        unsent_ = true;
    }

    HttpTransferId id = t->id;
    ENGINE_LOG(Debug) << "http " << (request.method == HttpRequest::Method::Get ? "GET " : "POST ")
                      << request.url;
    transfers_.emplace(id, std::move(t));
    ensurePolling();
    return id;
}

// A pollTimer_ of 0 means that no update is registered, so several sends share one.
void HttpClient::ensurePolling() {
    if (pollTimer_ != 0) return;
    pollTimer_ = scheduler_.scheduleUpdate([this](double) { poll(); }, 0, this);
}

// The single way out for a transfer, whether finished, cancelled or without its owner. An unknown
// id does nothing. No callback is called, and references to the transfer are dead afterwards.
void HttpClient::removeTransfer(HttpTransferId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer& t = *it->second;
    // A transfer that failed before its start was never added to the multi handle.
    if (!t.failBeforeStart) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
    // When the pool is full the handle stays with the transfer, whose destructor cleans it up.
    if (t.easy && idleHandles_.size() < kIdleHandles) {
        // Every option goes back to its default; the options' own data (header list, form,
        // body) is freed with the transfer only after that.
        curl_easy_reset(t.easy);
        idleHandles_.push_back(t.easy);
        t.easy = nullptr;
    }
    transfers_.erase(it);
}

void HttpClient::cancel(HttpTransferId id) { removeTransfer(id); }

void HttpClient::cancelAll() {
    while (!transfers_.empty()) removeTransfer(transfers_.begin()->first);
}

bool HttpClient::isActive(HttpTransferId id) const { return transfers_.count(id) > 0; }

std::size_t HttpClient::activeCount() const { return transfers_.size(); }

// Waits for network activity once, then polls, for callers that cannot wait for the scheduler's
// next update. The wait is cut to the range 0 to 1 second, so 0.25 gives 250 ms and 5 gives 1000
// ms. True means that there were transfers to serve, not that one finished.
bool HttpClient::serveFor(double seconds) {
    if (transfers_.empty()) return false;
    const int waitMs = static_cast<int>(std::clamp(seconds, 0.0, 1.0) * 1000);
    int ready = 0;
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, waitMs, &ready);
    poll();
    return true;
}

// First lets curl work and notes which transfers ended, then settles each one and calls back.
// Nothing of this object may be touched after a callback until the alive token has been checked.
void HttpClient::poll() {
    if (!transfers_.empty()) {
        int running = 0;
        curl_multi_perform(static_cast<CURLM*>(multi_), &running);
        unsent_ = false;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            t->done = true;
            // Copied now because the message becomes invalid once its handle is removed from the
            // multi handle.
            t->result = msg->data.result;
        }
    }

    // Callbacks may send, cancel, or destroy this client: work from a snapshot of ids and
    // look every transfer up again before touching it.
    std::vector<HttpTransferId> ids;
    ids.reserve(transfers_.size());
    for (const auto& [id, t] : transfers_) ids.push_back(id);
    // Ids grow with each send, so sorting makes callbacks run in the order of sending.
    std::sort(ids.begin(), ids.end());
    std::weak_ptr<bool> alive = alive_;

    for (HttpTransferId id : ids) {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        Transfer& t = *it->second;

        if (t.owner && t.owner->expired()) {
            removeTransfer(id);
            continue;
        }

        if (t.onProgress && (t.total != t.reportedTotal || t.received != t.reportedReceived)) {
            t.reportedTotal = t.total;
            t.reportedReceived = t.received;
            Progress progress = t.onProgress;  // may cancel its own transfer
            const auto total = static_cast<std::uint64_t>(std::max<curl_off_t>(0, t.total));
            const auto received = static_cast<std::uint64_t>(std::max<curl_off_t>(0, t.received));
            errors::guard("http progress", [&] { progress(total, received); });
            if (alive.expired()) return;
            // If the id is still there, t still names the same heap object, even when the callback
            // added other transfers.
            it = transfers_.find(id);
            if (it == transfers_.end()) continue;
        }

        HttpResponse response;
        // A finished transfer is looked at before the deadline, so a reply that completes in the
        // same poll beats the time-out.
        if (t.done) {
            response = std::move(t.response);
            if (t.result == CURLE_OK) {
                // Completed means that an HTTP reply came in full; a 404 or 500 ends here too,
                // with its status.
                response.outcome = HttpResponse::Outcome::Completed;
                curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &response.status);
            } else if (t.tooLarge || t.result == CURLE_FILESIZE_EXCEEDED) {
                response.outcome = HttpResponse::Outcome::Failed;
                response.body.clear();
                response.errorCode = CURLE_FILESIZE_EXCEEDED;
                response.errorMessage = "reply larger than " + std::to_string(t.maxBody) + " bytes";
                ENGINE_LOG(Warn) << "http: " << response.errorMessage << "; dropped";
            } else {
                response.outcome = HttpResponse::Outcome::Failed;
                response.errorCode = t.result;
                response.errorMessage = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(t.result);
                // A POST that could not connect gives false, one that lost its connection while
                // waiting for the answer gives true, and a GET gives false.
                response.mayHaveArrived = t.post && !failedBeforeSending(t.result);
            }
        } else if (t.failBeforeStart) {
            response.id = id;
            response.outcome = HttpResponse::Outcome::Failed;
            response.errorCode = CURLE_READ_ERROR;
            response.errorMessage = *t.failBeforeStart;
        } else if (t.deadline >= 0 && scheduler_.now() >= t.deadline - 1e-9) {
            response = std::move(t.response);
            response.outcome = HttpResponse::Outcome::TimedOut;
            response.status = 0;
            response.errorCode = CURLE_OPERATION_TIMEDOUT;
            response.errorMessage = "no response within the time-out";
            // How far the request got is unknown at this point, so a POST counts as possibly
            // arrived.
            response.mayHaveArrived = t.post;
        } else {
            continue;
        }

        // Taken out before removeTransfer destroys the transfer. The id is therefore already
        // inactive when the completion runs, and cancelling it there does nothing.
        Completion completion = std::move(t.onComplete);
        removeTransfer(id);
        if (completion) errors::guard("http completion", [&] { completion(response); });
        if (alive.expired()) return;
    }

    if (transfers_.empty() && pollTimer_ != 0) {
        scheduler_.unschedule(pollTimer_);
        pollTimer_ = 0;
    }
    // Transfers that the callbacks started (the next file of a download run, say) send their
    // requests now instead of a frame later.
    if (unsent_ && !transfers_.empty()) {
        int running = 0;
        curl_multi_perform(static_cast<CURLM*>(multi_), &running);
        unsent_ = false;
    }
}

}  // namespace engine
