#pragma once
// The updater's HTTP module: tq::HTTP with its failures also written to the updater's log.
// GET succeeds on status 200 only (GBK replies handed on as UTF-8); a download writes only a
// status 200 body, atomically, and any other status or a failed write is a failure; its
// success also hands on the MD5 of the bytes written.

#include <optional>
#include <string>

#include "tq_framework/net/HTTP.h"

namespace loader_http {

inline constexpr double TIMEOUT_SECONDS = 20;

engine::HttpTransferId get(const std::string& url, tq::HTTP::SuccessFunc sucFunc, tq::HTTP::FailFunc failFunc,
                           double timeoutSeconds = TIMEOUT_SECONDS);
engine::HttpTransferId download(const std::string& url, const std::string& filename,
                                tq::HTTP::DigestedSuccess sucFunc, tq::HTTP::DownloadFail failFunc,
                                double timeoutSeconds = TIMEOUT_SECONDS,
                                tq::HTTP::DownloadProgress progressFunc = {});
// Ends a transfer without calling back; harmless for 0 and finished ones.
void cancel(engine::HttpTransferId id);

}  // namespace loader_http
