#pragma once
// A test HTTP server for fuzz targets whose input is a reply body: every route answers with the
// body of the current input, up to a number of answers per input (then 404, so a reply that asks
// for page after page ends).

#include <initializer_list>
#include <mutex>
#include <string>

#include "sim/TestHttpServer.h"

namespace fuzz {

class ScriptedReplies {
public:
    // The server lives as long as the process; its routes answer GET and POST alike.
    ScriptedReplies(std::initializer_list<const char*> paths, int answersPerInput)
        : answersPerInput_(answersPerInput) {
        auto answer = [this](const test_support::RecordedRequest&) {
            std::lock_guard<std::mutex> hold(lock_);
            test_support::TestHttpReply reply;
            if (++answered_ > answersPerInput_) {
                reply.status = 404;
                return reply;
            }
            reply.body = body_;
            reply.contentType = contentType_;
            return reply;
        };
        for (const char* path : paths) {
            server_->route("GET", path, answer);
            server_->route("POST", path, answer);
        }
    }

    // The body and content type every route answers with until the next input; the requests
    // recorded for the last input are dropped, so a long run does not hoard them.
    void next(std::string body, std::string contentType) {
        server_->clearRequests();
        std::lock_guard<std::mutex> hold(lock_);
        body_ = std::move(body);
        contentType_ = std::move(contentType);
        answered_ = 0;
    }

    std::string url(const std::string& pathAndQuery) const { return server_->url(pathAndQuery); }

private:
    test_support::TestHttpServer* server_ = new test_support::TestHttpServer();  // never stopped
    std::mutex lock_;
    std::string body_;
    std::string contentType_;
    int answered_ = 0;
    const int answersPerInput_;
};

}  // namespace fuzz
