/*
 * Answers a multipart avatar upload and then serves the stored picture from the same server. The
 * POST handler collects the parts, records the upload in the shared state under its lock, and on a
 * plain success registers a GET route for the new name. The handler holds the state weakly, so it
 * answers 503 once the caller drops it.
 */
#include "sim/operator/AvatarUpload.h"

#include <tuple>

#include <nlohmann/json.hpp>

namespace test_support::avatar_upload {

std::shared_ptr<State> install(TestHttpServer& pictures) {
    auto state = std::make_shared<State>();
    std::weak_ptr<State> weak = state;
    TestHttpServer* server = &pictures;
    pictures.route("POST", kPath, [weak, server](const RecordedRequest& r) {
        auto st = weak.lock();
        if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
        Upload upload;
        for (const RecordedPart& part : r.parts) {
            if (part.name == "pic") {
                upload.fileName = part.filename;
                upload.picture = part.content;
                upload.hadPicture = true;
            } else if (part.name == "uid") {
                upload.uid = part.content;
            } else if (part.name == "token") {
                upload.token = part.content;
            }
        }
        auto [status, body, src] = st->with([&](Config& c) {
            c.uploads.push_back(upload);
            std::string digits;
            for (char ch : upload.uid)
                if (ch >= '0' && ch <= '9') digits += ch;
            // The running count gives repeated uploads by one uid different names: uid "42" on the
            // first upload becomes up42_1, and uploads answered with an error count too.
            const std::string name = "up" + digits + "_" + std::to_string(c.uploads.size());
            return std::tuple{c.status, c.body, name};
        });
        if (body || status != 200 || !upload.hadPicture)
            return TestHttpReply{upload.hadPicture ? status : 400, {}, "text/plain", body.value_or("no picture")};
        server->route("GET", std::string(kPictureFolder) + src + ".jpg",
                      TestHttpReply{200, {}, "image/jpeg", upload.picture});
        return TestHttpReply{200, {}, "application/json", nlohmann::json{{"src", src}}.dump()};
    });
    return state;
}

}  // namespace test_support::avatar_upload
