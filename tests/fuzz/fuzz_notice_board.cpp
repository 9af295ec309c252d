// The notice board against any notice texts: the title's colour group and the caption's offset
// pair are found by scans that keep to what they promise (the shown text is the input less
// what was found), and the board builds from a cached list of any notices (the board shows the
// cache at every start, so a notice that breaks it would break every start).
//
// Input: the title, a 0x01 byte, then the contents; or, when that reads as a JSON array, the
// whole cached list.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "Http_url_config.h"
#include "engine/Director.h"
#include "engine/Json.h"
#include "game.h"
#include "hall/LayerNotice.h"
#include "utils/CachedLists.h"

namespace {

void checkParsers(const std::string& title, const std::string& contents) {
    const LayerNotice::Title t = LayerNotice::parseTitle(title);
    fuzz::check(t.text.size() <= title.size());
    if (t.text.size() < title.size()) fuzz::check(title.size() - t.text.size() <= 11);  // "255,255,255"

    const LayerNotice::Contents c = LayerNotice::parseContents(contents);
    const std::string marker = LayerNotice::kButtonMarker;
    const auto at = contents.find(marker);
    fuzz::check(c.hasButton == (at != std::string::npos));
    if (!c.hasButton) {
        fuzz::check(c.text == contents);
    } else {
        fuzz::check(c.text == contents.substr(0, at));
        fuzz::check(c.caption.size() <= contents.size() - at - marker.size());
    }
    fuzz::check(std::isfinite(c.offset.x) && std::isfinite(c.offset.y));
    fuzz::check(std::fabs(c.offset.x) < 1e5f && std::fabs(c.offset.y) < 1e5f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        ready = true;
        fuzz::logEveryLevel();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto split = text.find('\x01');
    const std::string title = split == std::string::npos ? text : text.substr(0, split);
    const std::string contents = split == std::string::npos ? std::string() : text.substr(split + 1);
    checkParsers(title, contents);

    fuzz::freshWritableFolder();
    fuzz::freshDirector();
    resetGame();
    HTTP_URL_CONFIG.erase("NOTICE_URL");  // no request: the board shows the cache
    nlohmann::json list = engine::readJson(text);
    if (!list.is_array()) list = nlohmann::json::array({{{"title", title}, {"contents", contents}}});
    utils::setNoticeTxt(list, 1);
    auto board = LayerNotice::create();
    engine::Director::instance().runningScene()->addChild(board);
    engine::Director::instance().frame();
    board->closeScreen();
    engine::Director::instance().frame();
    return 0;
}
