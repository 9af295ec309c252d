#pragma once
// `HTTP` of the framework table `tq`: plain GET, form POST and file download for callers
// that bring their own fields and read the reply text themselves. Nothing of the operator's
// conventions (signing, JSON bodies, reply codes) lives here.
//
// GET and POST succeed only on status 200; any other status, a transport failure or a
// time-out calls the failure function. A reply whose Content-Type names GBK or GB2312 is
// handed on as UTF-8. Callbacks run on the frame loop, never inside the call; an absent
// callback is simply not called.
//
// All requests of the client share one engine::HttpClient on the director's scheduler, so
// time-outs run on the scheduler's clock. The client lives as long as the director's
// scheduler keeps its timers: after Director::reset a fresh client is made, and what was in
// flight before is dropped without callbacks.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/HttpClient.h"

namespace tq::HTTP {

inline constexpr double TIMEOUT_SECONDS = 20;

// Form fields by name; the values are sent as they are, form-encoded.
using Params = std::map<std::string, std::string>;

using SuccessFunc = std::function<void(const std::string& body)>;
using FailFunc = std::function<void()>;

// get and download return the transfer, for client().cancel().
engine::HttpTransferId get(const std::string& url, SuccessFunc sucFunc, FailFunc failFunc = {},
                           std::optional<double> timeoutSeconds = {});
// An absent params sends an empty form body (still with the form content type).
void post(const std::string& url, const std::optional<Params>& params, SuccessFunc sucFunc,
          FailFunc failFunc = {}, std::optional<double> timeoutSeconds = {});

// As post, for a request that acts for the player (a payment receipt): the failure function
// learns whether the request may have reached the server (engine::HttpResponse::notKnown), so
// the caller can read the state again instead of reporting a failure.
using PaidFailFunc = std::function<void(bool notKnown)>;
void postPaid(const std::string& url, const Params& params, SuccessFunc sucFunc, PaidFailFunc failFunc,
              std::optional<double> timeoutSeconds = {});

using DownloadSuccess = std::function<void(const std::string& filename)>;
using DownloadFail = std::function<void(long httpCode, int errorCode, const std::string& message)>;
using DownloadProgress = std::function<void(std::uint64_t total, std::uint64_t received)>;

// GET of url into the file `filename` (a full path in an existing folder). Only a status
// 200 reply is written (atomically) and reported as success; any other status, a failed
// write, a transport failure or a time-out reaches failFunc (status, client error code,
// message) and leaves the file as it was. 0 when refused (no file name). flushToDisk as for
// engine::FileUtils::writeFile: off only for files whose digest is checked before use.
engine::HttpTransferId download(const std::string& url, const std::string& filename, DownloadSuccess sucFunc,
              DownloadFail failFunc = {}, std::optional<double> timeoutSeconds = {},
              DownloadProgress progressFunc = {}, bool flushToDisk = true);

// As download, and the success function also receives the MD5 (lower-case hex) of the bytes
// that were written, so a caller that checks digests does not read the file back.
using DigestedSuccess = std::function<void(const std::string& filename, const std::string& md5)>;
engine::HttpTransferId downloadWithDigest(const std::string& url, const std::string& filename,
                                          DigestedSuccess sucFunc, DownloadFail failFunc = {},
                                          std::optional<double> timeoutSeconds = {},
                                          DownloadProgress progressFunc = {}, bool flushToDisk = true);

// The HTTP client every request of the client goes through.
engine::HttpClient& client();
// Drops the client and everything in flight (tests).
void reset();
// The frame loop's idle work (engine::Director::setIdleWork): answers are taken as they arrive
// between frames. False when no request is in flight.
bool serveFor(double seconds);

// The name of a request's final event: "completed", "failed" or "timeout".
const char* eventName(const engine::HttpResponse& response);

// Whether a reply's raw header block declares GBK or GB2312 text in a Content-Type line.
bool declaresGbk(const std::string& headerText);

}  // namespace tq::HTTP
