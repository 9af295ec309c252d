#pragma once
// The small pieces every shop page draws with: labels, push buttons that dim while held,
// field readers for the loosely typed records of the configuration and the operator, and the
// test of a completed HTTP reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/HttpClient.h>
#include <engine/ScrollView.h>
#include <engine/Sprite.h>

#include "framework_extend/display.h"

namespace shop {

inline constexpr engine::Color3B kWhite{255, 255, 255};
inline constexpr engine::Color3B kGoldInk{255, 215, 90};
inline constexpr const char* kGoldIcon = "texture/common/gold.png";
inline constexpr const char* kDiamondIcon = "texture/common/zs.png";
inline constexpr const char* kRowBackground = "texture/shop/row_bg.png";

// A whole-number field; 0 when absent or not a whole number.
std::int64_t whole(const nlohmann::json& record, const char* field);
// A field as text: a text as it is, a number in its JSON form, "" when absent or null.
std::string textOf(const nlohmann::json& record, const char* name);

std::shared_ptr<display::TTFLabel> label(const std::string& text, float size, engine::Vec2 at, engine::Vec2 anchor,
                                         engine::Color3B colour = kWhite);
// A push button that dims to 180 while pressed; `onTap` (may be empty) runs on a click.
std::shared_ptr<engine::Button> pushButton(const std::string& image, const std::string& title, engine::Size size,
                                           const std::string& name, std::function<void()> onTap = nullptr);

// An empty row of a list, `name`d, on its ground: the row less `margin` in all, centred.
engine::NodePtr rowFrame(const std::string& name, engine::Size row, engine::Size margin);
// A vertical list of one row per object of `records`, in order from the top; `makeRow` gets
// the record, its position from 1 and the row width.
using RowMaker = std::function<engine::NodePtr(const nlohmann::json& record, std::size_t position, float width)>;
std::shared_ptr<engine::ScrollView> rowList(engine::Size view, const nlohmann::json& records, float rowHeight,
                                            const RowMaker& makeRow);

// The right end of a goods row: a diamond icon with the price followed by "个" (label "cost")
// and the orange buy button (named "buy") that runs `onBuy`.
void addPriceAndBuy(engine::Node& row, const std::string& diamonds, const std::string& buyTitle,
                    std::function<void()> onBuy);

// A mall's goods picture: the stored file, or the placeholder, replaced by the picture once its
// download has finished (a failed download leaves the placeholder). Whatever picture it shows is
// shrunk, evenly, to fit `fit` (the picture server's files come in any size).
std::shared_ptr<engine::Sprite> mallPicture(const std::string& url, engine::Size fit);

// A reply that came back whole with status 200.
bool completed(const engine::HttpResponse& event);

}  // namespace shop
