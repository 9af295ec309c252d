/*
 * Passes each request on to tq::HTTP and wraps the failure callback, so that a failure stands in
 * the updater's log before the caller hears of it.
 */
#include "loader/LoaderHttp.h"

#include <utility>

#include "loader/LoaderFile.h"

namespace loader_http {

engine::HttpTransferId get(const std::string& url, tq::HTTP::SuccessFunc sucFunc, tq::HTTP::FailFunc failFunc,
                           double timeoutSeconds) {
    return tq::HTTP::get(
        url, std::move(sucFunc),
        [url, failFunc = std::move(failFunc)] {
            loader_file::logFile({"HTTP get fail", url});
            if (failFunc) failFunc();
        },
        timeoutSeconds);
}

engine::HttpTransferId download(const std::string& url, const std::string& filename,
                                tq::HTTP::DigestedSuccess sucFunc, tq::HTTP::DownloadFail failFunc,
                                double timeoutSeconds, tq::HTTP::DownloadProgress progressFunc) {
    // Nothing is flushed per file, so a caller whose files must outlast a power loss flushes the
    // file system itself, as finishFiles does once before it makes a new index current.
    return tq::HTTP::downloadWithDigest(
        url, filename, std::move(sucFunc),
        [url, failFunc = std::move(failFunc)](long status, int errorCode, const std::string& message) {
            loader_file::logFile({"HTTP download fail: ", url, std::to_string(status), std::to_string(errorCode), message});
            if (failFunc) failFunc(status, errorCode, message);
        },
        // Every downloaded file is checked against the index's digest before it is used.
        timeoutSeconds, std::move(progressFunc), /*flushToDisk=*/false);
}

void cancel(engine::HttpTransferId id) {
    // The guard lets callers pass the id of a request they never started or have already set back
    // to 0.
    if (id) tq::HTTP::client().cancel(id);
}

}  // namespace loader_http
