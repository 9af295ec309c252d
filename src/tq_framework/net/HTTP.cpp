/*
 * Sends GET, form POST and download requests through one shared engine client and turns each
 * transfer's outcome into the caller's callbacks. The text requests are built by makeRequest and
 * finished by sendText, which checks the outcome and the status and converts GBK replies. Both
 * download functions go through fetchInto, which writes the reply body to a file and can add its
 * digest. Requests reach the transfer layer through client(), which makes the client on first use
 * and again once its scheduler timers are gone.
 */
#include "tq_framework/net/HTTP.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Md5.h"
#include "engine/Log.h"
#include "engine/TextEncoding.h"

namespace tq::HTTP {
namespace {

// The two members belong together: client() sets both and reset() clears both. A handle the
// scheduler no longer knows marks the client as stale even though the pointer is still set.
struct SharedClient {
    std::unique_ptr<engine::HttpClient> client;
    // A timer that never fires in practice: when it is gone, the scheduler was reset, and
    // with it the client's poll timer, so the client must be made again.
    engine::TimerHandle sentinel = 0;
};

// The function-local static is built on first use, so a request made early in the program does not
// depend on the initialisation order of globals.
SharedClient& shared() {
    static SharedClient s;
    return s;
}

constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a byte above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

engine::HttpRequest makeRequest(engine::HttpRequest::Method method, const std::string& url,
                                std::optional<double> timeoutSeconds) {
    engine::HttpRequest request;
    request.method = method;
    request.url = url;
    // Only an absent time-out becomes the default of 20 seconds; an explicit value, zero included,
    // is handed on as given.
    request.timeoutSeconds = timeoutSeconds.value_or(TIMEOUT_SECONDS);
    return request;
}

// One completion for GET and POST.
engine::HttpTransferId sendText(engine::HttpRequest request, SuccessFunc sucFunc, PaidFailFunc failFunc) {
    // GET requests get this header too, since both methods share this function.
    request.headers.emplace_back("Content-Type", kFormContentType);
    // The callbacks are moved into the completion because the transfer ends after this function
    // has returned and its parameters are gone.
    return client().send(std::move(request), [sucFunc = std::move(sucFunc),
                                       failFunc = std::move(failFunc)](const engine::HttpResponse& r) {
        // The transport outcome is tested before the status, because a transfer that did not
        // complete has no final status to judge. Only this branch can report "not known" to the
        // caller.
        if (!r.completed()) {
            ENGINE_LOG(Warn) << "HTTP request fail: " << eventName(r) << " " << r.errorCode << " "
                             << r.errorMessage;
            if (failFunc) failFunc(r.notKnown());
            return;
        }
        // Exactly 200 counts as success, so 204 or 206 also takes the failure path.
        if (r.status != 200) {
            ENGINE_LOG(Warn) << "HTTP code error: " << r.status;
            // The server has answered here, so the outcome is known and the flag is false.
            if (failFunc) failFunc(false);
            return;
        }
        std::string body = r.body;
        if (declaresGbk(r.headerText)) {
            // The conversion yields no value for invalid GBK. The body then stays as received, and
            // the request still counts as a success.
            if (auto utf8 = engine::gbkToUtf8(body)) {
                body = std::move(*utf8);
            } else {
                ENGINE_LOG(Warn) << "HTTP reply declared GBK but is not valid GBK; passed on unchanged";
            }
        }
        if (sucFunc) sucFunc(body);
    });
}

// Adapts a plain failure function to the one sendText expects. An empty function must stay empty:
// wrapped in the lambda it would pass sendText's test and then throw std::bad_function_call when
// called.
PaidFailFunc ignoringNotKnown(FailFunc failFunc) {
    if (!failFunc) return {};
    return [failFunc = std::move(failFunc)](bool) { failFunc(); };
}

}  // namespace

engine::HttpClient& client() {
    SharedClient& s = shared();
    engine::Scheduler& scheduler = engine::Director::instance().scheduler();
    // Either condition calls for a new client: none has been made yet, or the scheduler has lost
    // the sentinel and with it the old client's polling. Because of this check, callers should ask
    // for client() each time instead of keeping the reference across a director reset.
    if (!s.client || !scheduler.isScheduled(s.sentinel)) {
        // The stale client is destroyed before its successor is built, so two clients never exist
        // side by side.
        s.client.reset();
        s.client = std::make_unique<engine::HttpClient>(scheduler);
        // 1e9 seconds is more than 31 years, so the timer stays scheduled for a whole run unless
        // the scheduler itself is cleared.
        s.sentinel = scheduler.schedule([](double) {}, 1e9);
    }
    return *s.client;
}

void reset() {
    SharedClient& s = shared();
    s.client.reset();
    engine::Director::instance().scheduler().unschedule(s.sentinel);
    s.sentinel = 0;
}

// Reads the shared state directly instead of calling client(), so idle time does not create a
// client. Without one the short-circuit gives false.
bool serveFor(double seconds) {
    SharedClient& s = shared();
    return s.client && s.client->serveFor(seconds);
}

const char* eventName(const engine::HttpResponse& response) {
    switch (response.outcome) {
        case engine::HttpResponse::Outcome::Completed: return "completed";
        case engine::HttpResponse::Outcome::TimedOut: return "timeout";
        case engine::HttpResponse::Outcome::Failed: break;
    }
    // Failed leaves the switch by break and ends here, so the function returns a valid name for
    // every outcome.
    return "failed";
}

// Walks the header block line by line and needs both the header name and the charset on the same
// line; "gbk" in some other header does not count. In "A: b\r\nContent-Type: text/html;
// charset=GBK" the first line ends at 4, the next starts at 6, and the lower-cased second line
// matches.
bool declaresGbk(const std::string& headerText) {
    std::size_t start = 0;
    while (start <= headerText.size()) {
        std::size_t end = headerText.find("\r\n", start);
        // The last line may lack a line end; it then runs to the end of the text, and the step of
        // two below ends the loop.
        if (end == std::string::npos) end = headerText.size();
        const std::string line = lower(headerText.substr(start, end - start));
        if (line.find("content-type") != std::string::npos &&
            (line.find("gb2312") != std::string::npos || line.find("gbk") != std::string::npos)) {
            return true;
        }
        start = end + 2;
    }
    return false;
}

engine::HttpTransferId get(const std::string& url, SuccessFunc sucFunc, FailFunc failFunc,
                           std::optional<double> timeoutSeconds) {
    ENGINE_LOG(Debug) << "get by " << url;
    return sendText(makeRequest(engine::HttpRequest::Method::Get, url, timeoutSeconds), std::move(sucFunc),
             ignoringNotKnown(std::move(failFunc)));
}

void post(const std::string& url, const std::optional<Params>& params, SuccessFunc sucFunc, FailFunc failFunc,
          std::optional<double> timeoutSeconds) {
    ENGINE_LOG(Debug) << "post to " << url;
    engine::HttpRequest request = makeRequest(engine::HttpRequest::Method::Post, url, timeoutSeconds);
    // Params is an ordered map, so the fields are added in order of their names, not in the order
    // the caller inserted them.
    if (params) request.formFields.assign(params->begin(), params->end());
    sendText(std::move(request), std::move(sucFunc), ignoringNotKnown(std::move(failFunc)));
}

void postPaid(const std::string& url, const Params& params, SuccessFunc sucFunc, PaidFailFunc failFunc,
              std::optional<double> timeoutSeconds) {
    ENGINE_LOG(Debug) << "post to " << url;
    engine::HttpRequest request = makeRequest(engine::HttpRequest::Method::Post, url, timeoutSeconds);
    request.formFields.assign(params.begin(), params.end());
    // The failure function goes on unwrapped, so the caller receives the notKnown flag that get
    // and post discard.
    sendText(std::move(request), std::move(sucFunc), std::move(failFunc));
}

namespace {

// Common path of both downloads. The completion tests transport, status and file write in that
// order, and the first that fails decides the message, so the success function runs only once the
// file has been written.
engine::HttpTransferId fetchInto(const std::string& url, const std::string& filename, DigestedSuccess sucFunc,
                                 bool wantDigest, DownloadFail failFunc, std::optional<double> timeoutSeconds,
                                 DownloadProgress progressFunc, bool flushToDisk) {
    if (filename.empty()) {
        ENGINE_LOG(Error) << "HTTP download of " << url << " without a file name";
        // A refusal is logged and returned as 0; the failure function is not called for it.
        return 0;
    }
    // One place for all failures: the caller's function if there is one, otherwise a log line. The
    // event name appears only in that log line.
    auto fail = [failFunc](const char* event, long status, int errorCode, const std::string& message) {
        if (failFunc) {
            failFunc(status, errorCode, message);
        } else {
            ENGINE_LOG(Warn) << "HTTP download fail: " << event << " " << status << " " << errorCode << " "
                             << message;
        }
    };
    engine::HttpRequest request = makeRequest(engine::HttpRequest::Method::Get, url, timeoutSeconds);
    // The whole body is held in memory until it is written, so file transfers carry their own size
    // limit.
    request.maxBodyBytes = engine::HttpRequest::kFileBodyLimit;
    return client().send(
        std::move(request),
        [filename, sucFunc = std::move(sucFunc), fail, wantDigest, flushToDisk](const engine::HttpResponse& r) {
            if (!r.completed()) {
                fail(eventName(r), r.status, r.errorCode, r.errorMessage);
            } else if (r.status != 200) {
                // An error page is not the file that was asked for.
                fail("completed", r.status, 0, "HTTP code error: " + std::to_string(r.status));
            } else if (!engine::FileUtils::shared().writeFile(filename, r.body, flushToDisk)) {
                // A failed write is reported with status 200 and error code 0, so only the message
                // tells it from other failures.
                fail("completed", r.status, 0, "cannot write " + filename);
            } else if (sucFunc) {
                // The digest is computed from the bytes in memory and only when asked for;
                // otherwise the second argument is empty.
                sucFunc(filename, wantDigest ? engine::md5Hex(r.body) : std::string());
            }
        },
        [progressFunc = std::move(progressFunc)](std::uint64_t total, std::uint64_t received) {
            if (progressFunc) progressFunc(total, received);
        });
}

}  // namespace

engine::HttpTransferId download(const std::string& url, const std::string& filename, DownloadSuccess sucFunc,
                                DownloadFail failFunc, std::optional<double> timeoutSeconds,
                                DownloadProgress progressFunc, bool flushToDisk) {
    DigestedSuccess success;
    // The wrapper drops the digest argument. It is made only for a real callback, so that
    // fetchInto's test for an absent one keeps working.
    if (sucFunc) success = [sucFunc = std::move(sucFunc)](const std::string& name, const std::string&) { sucFunc(name); };
    return fetchInto(url, filename, std::move(success), false, std::move(failFunc), timeoutSeconds,
                     std::move(progressFunc), flushToDisk);
}

engine::HttpTransferId downloadWithDigest(const std::string& url, const std::string& filename,
                                          DigestedSuccess sucFunc, DownloadFail failFunc,
                                          std::optional<double> timeoutSeconds, DownloadProgress progressFunc,
                                          bool flushToDisk) {
    return fetchInto(url, filename, std::move(sucFunc), true, std::move(failFunc), timeoutSeconds,
                     std::move(progressFunc), flushToDisk);
}

}  // namespace tq::HTTP
