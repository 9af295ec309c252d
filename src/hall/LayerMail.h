#pragma once
// The mail list: one title row per mail record (`mailInfo` of `game`), each with its type
// word, time and "(点击展开)"; a tap opens the content under the title ("(点击关闭)") and
// moves the tapped row to the top, a second tap closes it. A touch outside the panel closes
// the popup. A tap remakes only the rows of the mail tapped.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/ScrollView.h>

#include "dialog/PanelPopup.h"

class LayerMail : public dialog::PanelPopup {
public:
    static constexpr float kListWidth = 470, kListHeight = 300, kContentWidth = 460;

    static std::shared_ptr<LayerMail> create();
    LayerMail();

    // The title texts of a record, closed and opened.
    static std::string closedTitle(const nlohmann::json& mail);
    static std::string openTitle(const nlohmann::json& mail);
    // The record's colour: six hexadecimal digits, else white.
    static engine::Color3B colourOf(const nlohmann::json& mail);

    void toggle(std::size_t mailIndex);
    // Makes every row again, bringing mail toTop to the top, else keeping the scroll position.
    void rebuildRows(std::optional<std::size_t> toTop = std::nullopt) { rebuild(toTop); }
    void closePopup();

    // --- what tests read ---
    std::shared_ptr<engine::ScrollView> list() const { return list_; }
    // The rows in list order: titles and open contents.
    std::vector<engine::NodePtr> rows() const;
    bool isOpen(std::size_t mailIndex) const { return open_.at(mailIndex); }

protected:
    void onOutsideTap() override { closePopup(); }

private:
    void build();
    void rebuild(std::optional<std::size_t> toTop);
    engine::NodePtr titleRow_(std::size_t i);
    engine::NodePtr contentRow_(std::size_t i);
    // Places the rows from the top, then scrolls: the mail toTop to the view's top, else the
    // scroll position kept.
    void layout_(std::optional<std::size_t> toTop, engine::Vec2 kept);

    nlohmann::json mails_ = nlohmann::json::array();
    std::vector<bool> open_;
    // Per mail its title row and, while open, its content row.
    std::vector<engine::NodePtr> titles_, contents_;
    std::shared_ptr<engine::ScrollView> list_;
};
