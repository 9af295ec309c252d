#pragma once
// The avatar endpoint as the client calls it: a multipart POST to "/work/upload.php" with the
// picture as "pic" and the fields "uid" and "token". Each upload is recorded and answered
// {"src": "up<uid>_<n>"}, and the picture is then served where the avatar download asks for
// it ("/work/<src>.jpg"), so other screens that fetch the new avatar find it. A test may set
// the reply body (any bytes) or the status instead.
//
//   TestHttpServer pictures;
//   auto uploads = avatar_upload::install(pictures);
//   uploads->with([](avatar_upload::Config& c) { c.body = "notjson"; });

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/TestHttpServer.h"

namespace test_support::avatar_upload {

inline constexpr const char* kPath = "/work/upload.php";
inline constexpr const char* kPictureFolder = "/work/";

struct Upload {
    std::string uid, token;
    std::string fileName;  // as the file part named it
    std::string picture;   // the file's bytes
    bool hadPicture = false;
};

struct Config {
    std::optional<std::string> body;  // the reply body instead of {"src": ...}
    int status = 200;
    std::vector<Upload> uploads;      // every upload received, oldest first
};

class State {
public:
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(config_);
    }
    std::vector<Upload> uploads() {
        return with([](Config& c) { return c.uploads; });
    }

private:
    std::mutex mutex_;
    Config config_;
};

// Keep the returned state: the route answers 503 once it is gone.
std::shared_ptr<State> install(TestHttpServer& pictures);

}  // namespace test_support::avatar_upload
