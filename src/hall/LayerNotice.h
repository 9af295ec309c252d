#pragma once
// The notice board: the operator's notices, fetched over HTTP and cached in "notice.txt" with
// their time stamp, so that unchanged notices are not downloaded again. The board is built
// hidden, filled from the cache, and shown once a reply or a failure decides; a board with
// nothing to show removes itself. A notice may carry a button that opens the players' group.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/ListView.h>
#include <engine/Node.h>
#include <engine/TouchDispatcher.h>

class LayerNotice : public engine::LayerColor {
public:
    static constexpr engine::Size kPanel{500, 350};
    static constexpr engine::Size kList{470, 280};
    static constexpr int kRetries = 2;  // after the first attempt
    static constexpr engine::Color3B kTitleColour{217, 162, 75};
    static constexpr const char* kButtonMarker = "button:";

    // A title with its colour group taken out.
    struct Title {
        std::string text;
        engine::Color3B colour = kTitleColour;
    };
    // The shown text of a notice and, after the marker, its button.
    struct Contents {
        std::string text;
        bool hasButton = false;
        std::string caption;
        engine::Vec2 offset{0, 0};
        int lines = 0;  // line breaks in the whole contents
    };
    // The sizes of an item: its text block height, the item and the box behind it.
    struct ItemSize {
        float block = 0;
        engine::Size item;
        engine::Size box;
    };
    static Title parseTitle(const std::string& title);
    static Contents parseContents(const std::string& contents);
    static ItemSize itemSize(const Contents& contents);

    static std::shared_ptr<LayerNotice> create();
    LayerNotice();

    // Removes the board (the close button, a tap outside the panel).
    void closeScreen();

    const nlohmann::json& notices() const { return msg_; }
    int failTime() const { return failTime_; }
    std::shared_ptr<engine::ListView> listView() const { return list_; }

protected:
    void onEnter() override;

private:
    void build();
    void fill();
    void request();
    void onReply(const std::string& body);
    void onFailure();
    void showOrLeave();
    bool hasNotices() const { return msg_.is_array() && !msg_.empty(); }
    engine::NodePtr makeItem(const nlohmann::json& notice) const;

    nlohmann::json msg_ = nlohmann::json::array();
    double ts_ = 0;
    int failTime_ = 0;
    bool closed_ = false;
    engine::NodePtr panel_;
    std::shared_ptr<engine::ListView> list_;
    std::shared_ptr<engine::TouchListener> touches_;
};
