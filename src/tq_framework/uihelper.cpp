/*
 * Builds trees of engine nodes from JSON descriptions and offers helpers for positions, masked
 * images and touches. render() loads textures and hands the children to appendChild(), which picks
 * a creator by type number, attaches the node, stores its named handles, applies the common
 * properties and then recurses. Most missing or mistyped values fall back to defaults, while an
 * unregistered type number or a missing required field throws. Two tables are shared: node handles
 * by owner, and class factories, which must be registered before a description names them.
 */
#include "tq_framework/uihelper.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/CheckBoxGroup.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Json.h"
#include "engine/Label.h"
#include "engine/LoadingBar.h"
#include "engine/Log.h"
#include "engine/PageView.h"
#include "engine/Renderer.h"
#include "engine/ScrollView.h"
#include "engine/Slider.h"
#include "framework_extend/display.h"
#include "tq_framework/TQPushButton.h"
#include "tq_framework/TQSlider.h"

using engine::NodePtr;
using engine::Vec2;
using json = nlohmann::json;

namespace tq::uihelper {

// --- reading description values -------------------------------------------------------------

namespace {

// The object and key tests must come first: nlohmann's const operator[] has undefined behaviour
// for a missing key.
bool isNumber(const json& d, const char* key) { return d.is_object() && d.contains(key) && d[key].is_number(); }
float number(const json& d, const char* key, float fallback) {
    return isNumber(d, key) ? d[key].get<float>() : fallback;
}
// Only a JSON true counts; the number 1 or the text "true" gives false. Keys whose absence must
// differ from false are tested with is_boolean at their place of use.
bool flag(const json& d, const char* key) { return d.is_object() && d.contains(key) && d[key].is_boolean() && d[key].get<bool>(); }
std::string text(const json& d, const char* key, const std::string& fallback = "") {
    return d.is_object() && d.contains(key) && d[key].is_string() ? d[key].get<std::string>() : fallback;
}
// Returns a shared null for anything missing, so lookups can be nested without checks between
// them, as in member(member(data, "labels"), "normal"). Otherwise the reference points into `d`,
// so `d` must outlive it.
const json& member(const json& d, const char* key) {
    static const json kNull;
    return d.is_object() && d.contains(key) ? d[key] : kNull;
}

// The length must match exactly; this is how callers tell a pair from a four-number rectangle or
// margin.
bool allNumbers(const json& v, std::size_t count) {
    return v.is_array() && v.size() == count &&
           std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); });
}

// [a, b] or {first, second}.
std::optional<std::pair<float, float>> pairOf(const json& v, const char* first, const char* second) {
    if (allNumbers(v, 2)) return std::make_pair(v[0].get<float>(), v[1].get<float>());
    // Both keys are needed: {"x": 5} alone gives nothing rather than a point with y 0.
    if (v.is_object() && isNumber(v, first) && isNumber(v, second))
        return std::make_pair(v[first].get<float>(), v[second].get<float>());
    return std::nullopt;
}
std::optional<Vec2> pointOf(const json& v) {
    auto p = pairOf(v, "x", "y");
    return p ? std::optional<Vec2>(Vec2{p->first, p->second}) : std::nullopt;
}
std::optional<engine::Size> sizeOf(const json& v) {
    auto p = pairOf(v, "width", "height");
    return p ? std::optional<engine::Size>(engine::Size{p->first, p->second}) : std::nullopt;
}
std::optional<engine::Rect> rectOf(const json& v) {
    // Rectangles are read only in array form; unlike points and sizes they have no form with named
    // keys.
    if (allNumbers(v, 4)) return engine::Rect{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    return std::nullopt;
}
// A colour or opacity byte; a figure past the 64-bit range counts as 0.
std::uint8_t channel(const json& v) {
    // Clamped while still 64 bits wide, so 300 becomes 255 and -5 becomes 0; a bare narrowing cast
    // would turn 300 into 44.
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(engine::wholeNumber(v).value_or(0), 0, 255));
}
std::optional<engine::Color3B> color3Of(const json& v) {
    // A fourth number is accepted and ignored, so an RGBA list can serve where only RGB is wanted.
    if (!allNumbers(v, 3) && !allNumbers(v, 4)) return std::nullopt;
    return engine::Color3B{channel(v[0]), channel(v[1]), channel(v[2])};
}
// [top, right, bottom, left].
std::optional<engine::Margin> marginOf(const json& v) {
    if (!allNumbers(v, 4)) return std::nullopt;
    return engine::Margin{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
}

std::string typeText(const json& data) {
    const json& t = member(data, "type");
    return t.is_null() ? "nil" : engine::jsonText(t);
}

// Logs before throwing, so the message is recorded even if a caller swallows the exception. Being
// noreturn, it lets callers use the checked value right after the call.
[[noreturn]] void programmingError(const std::string& what) {
    ENGINE_LOG(Error) << what;
    throw std::logic_error(what);
}

// The word order is not uniform: "left_top" puts the horizontal word first, "bottom_left" the
// vertical one. A swapped name such as "top_left" is not found.
const std::pair<const char*, Vec2> kAnchorNames[] = {
    {"center", {0.5f, 0.5f}},      {"left_top", {0, 1}},    {"center_top", {0.5f, 1}},
    {"right_top", {1, 1}},         {"center_left", {0, 0.5f}}, {"center_right", {1, 0.5f}},
    {"bottom_left", {0, 0}},       {"bottom_center", {0.5f, 0}}, {"bottom_right", {1, 0}},
};
std::optional<Vec2> anchorOf(const json& v) {
    if (v.is_string())
        for (const auto& [name, anchor] : kAnchorNames)
            if (v.get<std::string>() == name) return anchor;
    // A text that matched no name also arrives here and gives no value, because pointOf accepts
    // only arrays and objects.
    return pointOf(v);
}

// Maps a name to an enum value; a missing, mistyped or unknown name gives the fallback without a
// log line. Label alignment uses it as well as directions.
template <class Direction>
Direction directionOf(const json& v, const std::map<std::string, Direction>& names, Direction fallback) {
    if (!v.is_string()) return fallback;
    auto it = names.find(v.get<std::string>());
    return it == names.end() ? fallback : it->second;
}

engine::LoadingBar::Direction barDirection(const json& v) {
    using D = engine::LoadingBar::Direction;
    static const std::map<std::string, D> names = {{DIRECTION::LEFT_TO_RIGHT, D::LeftToRight},
                                                   {DIRECTION::RIGHT_TO_LEFT, D::RightToLeft},
                                                   {DIRECTION::BOTTOM_TO_TOP, D::BottomToTop},
                                                   {DIRECTION::TOP_TO_BOTTOM, D::TopToBottom}};
    // Loading bars, sliders and progress timers share this default of left to right.
    return directionOf(v, names, D::LeftToRight);
}

engine::ScrollView::Direction scrollDirection(const json& v) {
    using D = engine::ScrollView::Direction;
    static const std::map<std::string, D> names = {
        {DIRECTION::VERTICAL, D::Vertical}, {DIRECTION::HORIZONTAL, D::Horizontal}, {DIRECTION::BOTH, D::Both}};
    return directionOf(v, names, D::Vertical);
}

// Label options: text, size (20), color, font, align / valign ("left", "center", "right" /
// "top", "center", "bottom"), dimensions.
std::shared_ptr<display::TTFLabel> makeLabel(const json& options) {
    using H = engine::TextStyle::HAlign;
    using V = engine::TextStyle::VAlign;
    static const std::map<std::string, H> hNames = {{"left", H::Left}, {"center", H::Center}, {"right", H::Right}};
    static const std::map<std::string, V> vNames = {{"top", V::Top}, {"center", V::Center}, {"bottom", V::Bottom}};
    display::LabelOptions o;
    o.font = text(options, "font");
    // The label options keep their own colour and dimensions unless the description gives valid
    // ones.
    if (auto c = color3Of(member(options, "color"))) o.color = *c;
    o.align = directionOf(member(options, "align"), hNames, H::Left);
    o.valign = directionOf(member(options, "valign"), vNames, V::Top);
    if (auto d = sizeOf(member(options, "dimensions"))) o.dimensions = *d;
    return display::newTTFLabel(text(options, "text"), number(options, "size", 20), o);
}

// Named node handles kept on an owner node; weak both ways so nothing outlives its tree.
using VarTable = std::map<std::string, std::weak_ptr<engine::Node>>;
// The keys are compared by ownership, not by address, so an entry keeps its place in the map after
// its node has died, and a new node at the same address does not inherit the old handles.
std::map<std::weak_ptr<const engine::Node>, VarTable, std::owner_less<>>& varTables() {
    static std::map<std::weak_ptr<const engine::Node>, VarTable, std::owner_less<>> tables;
    return tables;
}
void storeVar(const engine::Node& owner, const std::string& name, const NodePtr& node) {
    auto& tables = varTables();
    // Tables of dead owners are removed whenever a handle is stored, so they do not pile up as
    // screens come and go.
    std::erase_if(tables, [](const auto& entry) { return entry.first.expired(); });
    std::weak_ptr<const engine::Node> key = owner.weak_from_this();
    // A node that no shared_ptr owns has an empty weak pointer. All empty ones compare equal under
    // owner_less, so such owners would share a single table; they are refused instead.
    if (key.expired()) {
        ENGINE_LOG(Warn) << "uihelper: cannot keep \"" << name << "\" on a node not made by create()";
        return;
    }
    // A name used twice on the same owner keeps the later node.
    tables[key][name] = node;
}

std::map<std::string, ClassFactory>& classes() {
    static std::map<std::string, ClassFactory> registry;
    return registry;
}

// Creates the bare node only; the callers add common properties and children. A type that is
// missing or not an integer is logged and gives null, as does a creator that returns null, but an
// integer without a handler throws.
NodePtr build(const json& data) {
    if (!member(data, "type").is_number_integer()) {
        ENGINE_LOG(Error) << "create object fail " << typeText(data);
        return nullptr;
    }
    const int type = data["type"].get<int>();
    auto it = handlers().find(type);
    if (it == handlers().end()) programmingError("handler is nil of " + std::to_string(type));
    NodePtr node = it->second(data);
    if (!node) {
        ENGINE_LOG(Error) << "create object fail " << type;
    }
    return node;
}

}  // namespace

// --- grey sprite and item list ------------------------------------------------------------------

std::shared_ptr<GraySprite> GraySprite::create(const std::string& source) {
    auto sprite = std::make_shared<GraySprite>();
    // With an empty source the sprite is still returned, just without a texture.
    if (!source.empty()) sprite->setTexture(source);
    return sprite;
}

// Darkens by scaling each colour channel of the incoming tint by kTint and leaves alpha alone, so
// fading still works. A channel of 200 with a factor of 128 gives 200 * 128 / 255 = 100; the
// product is computed as int and cannot overflow a byte.
void GraySprite::draw(engine::Renderer& renderer, const engine::AffineTransform& toWorld, engine::Color4B tint) {
    auto dim = [](std::uint8_t c, std::uint8_t by) { return static_cast<std::uint8_t>(c * by / 255); };
    Sprite::draw(renderer, toWorld, {dim(tint.r, kTint.r), dim(tint.g, kTint.g), dim(tint.b, kTint.b), tint.a});
}

// Makes a list that stores functions instead of nodes: the delegate reports how many there are and
// calls the matching one when a row has to be filled.
std::shared_ptr<ItemListView> ItemListView::create(engine::Size viewSize, Direction direction) {
    auto list = std::make_shared<ItemListView>();
    // Anything but Horizontal becomes Vertical, so a description asking for both directions gets a
    // vertical list.
    list->setDirection(direction == Direction::Horizontal ? Direction::Horizontal : Direction::Vertical);
    list->setContentSize(viewSize);
    // The delegate belongs to the list, so it holds a raw pointer; a shared_ptr captured there
    // would keep the list alive through itself.
    ItemListView* self = list.get();
    engine::ListViewDelegate delegate;
    delegate.count = [self] { return self->items_.size(); };
    // Every fill calls the stored function again, so a row's content is built anew and must not
    // rely on state kept in an earlier node.
    delegate.fillItem = [self](engine::ListItem& item, std::size_t index) { item.setContent(self->items_[index]()); };
    list->setDelegate(std::move(delegate));
    return list;
}

// --- classes ----------------------------------------------------------------------------------------

void registerClass(const std::string& moduleName, ClassFactory factory) { classes()[moduleName] = std::move(factory); }
// Items already appended to a list still work afterwards, because appendListItems gives each its
// own copy of the factory.
void resetClasses() { classes().clear(); }

// --- building ---------------------------------------------------------------------------------------

const std::map<int, Creator>& handlers() {
    // The single link between type numbers and creators. A new type needs an entry here, or
    // build() throws for it.
    static const std::map<int, Creator> table = {
        {TYPES::LAYER, createLayer},
        {TYPES::NODE, createNode},
        {TYPES::SPRITE, createSprite},
        {TYPES::BUTTON, createButton},
        {TYPES::LOADING_BAR, createLoadingBar},
        {TYPES::SLIDER, createSlider},
        {TYPES::CHECK_BOX, createCheckBox},
        {TYPES::BM_FONT_LABEL, createBMFontLabel},
        {TYPES::LABEL, createLabel},
        {TYPES::LABEL_ATLAS, createLabelAtlas},
        {TYPES::EDIT_BOX, createEditBox},
        {TYPES::SCROLL_VIEW, createScrollView},
        {TYPES::LIST_VIEW, createListView},
        {TYPES::PAGE_VIEW, createPageView},
        {TYPES::CHECK_BOX_GROUP, createCheckBoxGroup},
        {TYPES::CUSTOM, createCustomClass},
        {TYPES::PROGRESS_TIMER, createProgressTimer},
        {TYPES::TQ_SLIDER, createTQSlider},
        {TYPES::LAYER_COLOR, createLayerColor},
    };
    return table;
}

// Handles the top of a description. From the ROOT object it reads just the textures, the type and
// the children; properties such as size or position written there are not applied to `root`.
void render(engine::Node& root, const Description& data, engine::Node* parent) {
    if (data.is_null()) {
        ENGINE_LOG(Error) << "data empty.";
        return;
    }
    // Textures come first because the creators below may refer to the sprite frames they contain.
    if (data.is_object() && data.contains("textures")) loadTextures(data["textures"]);
    if (!member(data, "type").is_number_integer() || data["type"].get<int>() != TYPES::ROOT) {
        ENGINE_LOG(Error) << "node isnt ROOT";
        return;
    }
    // The nodes may be attached to another parent, but their "var" handles are still stored on
    // `root`, where the caller looks them up.
    appendChildren(&root, parent ? *parent : root, member(data, "children"));
}

// Builds a detached tree that the caller has to attach. With no root given, "var" names inside it
// are not stored, while "parentVar" still works for nested children. The top node's "ppx" and
// "ppy" are not read, as it has no parent yet.
NodePtr createObject(const Description& data) {
    NodePtr node = build(data);
    if (!node) return nullptr;
    setCommonProperties(*node, data);
    appendChildren(nullptr, *node, member(data, "children"));
    return node;
}

void appendChildren(engine::Node* root, engine::Node& parent, const Description& children) {
    if (!children.is_array()) return;
    // A child that cannot be built is skipped with its whole subtree, and its siblings are still
    // added; only a thrown programming error stops the loop.
    for (const json& child : children) appendChild(root, parent, child);
}

// The order of the steps matters: the position relative to the parent is set before the common
// properties, so x, px or align overrides it, and the children come last.
NodePtr appendChild(engine::Node* root, engine::Node& parent, const Description& data) {
    NodePtr node = build(data);
    if (!node) return nullptr;
    parent.addChild(node);
    if (root && member(data, "var").is_string()) storeVar(*root, data["var"].get<std::string>(), node);
    if (member(data, "parentVar").is_string()) storeVar(parent, data["parentVar"].get<std::string>(), node);
    // A fraction of the parent's current size: ppx 0.5 in a parent 400 wide gives x = 200. The
    // parent must have its size by now.
    if (isNumber(data, "ppx")) node->setPositionX(parent.contentSize().width * data["ppx"].get<float>());
    if (isNumber(data, "ppy")) node->setPositionY(parent.contentSize().height * data["ppy"].get<float>());
    setCommonProperties(*node, data);
    // Runs after this node's size has been set, because the children's ppx and ppy are computed
    // from it.
    appendChildren(root, *node, member(data, "children"));
    return node;
}

// Each key is optional and ignored when its type is wrong. Where several keys set the same thing
// the later step wins: px replaces x, and a valid align replaces both the anchor and the position.
void setCommonProperties(engine::Node& node, const Description& data) {
    if (!data.is_object()) return;
    // Objects without a type are allowed, such as the entries of a check box group; -1 stands for
    // them.
    const int type = member(data, "type").is_number_integer() ? data["type"].get<int>() : -1;
    // The creators of these two types apply the size themselves, so it is not set a second time
    // here.
    if (type != TYPES::BUTTON && type != TYPES::SLIDER)
        if (auto size = sizeOf(member(data, "size"))) node.setContentSize(*size);
    // Takes only a numeric point; anchor names such as "center" are understood only in "align".
    if (auto anchor = pointOf(member(data, "ap"))) node.setAnchorPoint(*anchor);
    if (isNumber(data, "x")) node.setPositionX(data["x"].get<float>());
    if (isNumber(data, "y")) node.setPositionY(data["y"].get<float>());
    const engine::Size screen = engine::Director::instance().visibleSize();
    // calcPx lets the value be a fraction of the screen or a design coordinate, and the result is
    // scaled to the visible size.
    if (isNumber(data, "px")) node.setPositionX(screen.width * calcPx(data["px"].get<float>()));
    if (isNumber(data, "py")) node.setPositionY(screen.height * calcPy(data["py"].get<float>()));
    if (isNumber(data, "scale")) node.setScale(data["scale"].get<float>());
    if (isNumber(data, "scaleX")) node.setScaleX(data["scaleX"].get<float>());
    if (isNumber(data, "scaleY")) node.setScaleY(data["scaleY"].get<float>());
    // The flags can only switch flipping on; false or a missing key leaves the node as its creator
    // made it.
    if (flag(data, "flipX")) node.setFlippedX(true);
    if (flag(data, "flipY")) node.setFlippedY(true);
    if (isNumber(data, "rotate")) node.setRotation(data["rotate"].get<float>());
    const json& align = member(data, "align");
    // The form is [anchor, x, y]: ["left_top", 10, 20] sets the anchor to (0, 1) and the position
    // to (10, 20). If the anchor is not understood, the coordinates are ignored as well.
    if (align.is_array() && align.size() == 3 && align[1].is_number() && align[2].is_number())
        if (auto anchor = anchorOf(align[0])) {
            node.setAnchorPoint(*anchor);
            node.setPosition(align[1].get<float>(), align[2].get<float>());
        }
    if (member(data, "visible").is_boolean()) node.setVisible(data["visible"].get<bool>());
    if (isNumber(data, "opacity")) {
        // Without cascading, the opacity would apply to this node alone and its children would
        // stay fully visible.
        node.setCascadeOpacityEnabled(true);
        node.setOpacity(channel(data["opacity"]));
    }
    if (member(data, "touchEnabled").is_boolean()) node.setTouchEnabled(data["touchEnabled"].get<bool>());
}

// Finds a handle kept by storeVar. Null means that the owner has no table, that the name is
// unknown, or that the node has since been destroyed; the caller cannot tell these apart.
NodePtr var(const engine::Node& owner, const std::string& name) {
    auto& tables = varTables();
    auto table = tables.find(owner.weak_from_this());
    if (table == tables.end()) return nullptr;
    auto it = table->second.find(name);
    return it == table->second.end() ? nullptr : it->second.lock();
}

// --- creators ---------------------------------------------------------------------------------------

NodePtr createLayer(const Description& data) {
    auto layer = engine::Layer::create();
    // Touch is off for a layer whose description does not mention it. If the key is there, its
    // actual value is applied afterwards by setCommonProperties.
    layer->setTouchEnabled(member(data, "touchEnabled").is_boolean());
    return layer;
}

NodePtr createLayerColor(const Description& data) {
    const json& c = member(data, "color");
    // There is no default colour: anything other than four numbers throws. The check also
    // guarantees that the four indexes below exist.
    if (!allNumbers(c, 4)) programmingError("LAYER_COLOR needs color {r, g, b, a}");
    return engine::LayerColor::create({channel(c[0]), channel(c[1]), channel(c[2]), channel(c[3])});
}

NodePtr createNode(const Description&) { return engine::Node::create(); }

NodePtr createSprite(const Description& data) {
    const std::string file = text(data, "filename");
    std::shared_ptr<engine::Sprite> sprite;
    // Grey takes precedence: with both flags set, the sprite is a GraySprite and scale9 is not
    // applied.
    if (flag(data, "isGray"))
        sprite = GraySprite::create(file);
    else if (flag(data, "scale9"))
        sprite = engine::Scale9Sprite::create(file, rectOf(member(data, "capInsets")).value_or(engine::Rect{}));
    else
        sprite = engine::Sprite::create(file);
    // Only a starting value; "ap" or "align" can replace it once the common properties are
    // applied.
    sprite->setAnchorPoint({0.5f, 0.5f});
    return sprite;
}

NodePtr createButton(const Description& data) {
    // States without an image are absent from the map, and operator[] below supplies an empty name
    // for them.
    auto images = getButtonStateImages(data);
    // Any one of the automatic effects selects TQPushButton. "autoGray": false on its own does
    // not, so such a button remains a plain engine button.
    const bool framework = flag(data, "autoGray") || isNumber(data, "autoScale") || isNumber(data, "autoOpacity");
    std::shared_ptr<engine::Button> button;
    std::shared_ptr<TQPushButton> tqButton;
    if (framework) {
        tqButton = TQPushButton::create(images["normal"], images["pressed"], images["disabled"]);
        tqButton->setAutoGray(flag(data, "autoGray"));
        if (isNumber(data, "autoScale")) tqButton->setAutoScale(data["autoScale"].get<float>());
        if (isNumber(data, "autoOpacity")) tqButton->setAutoOpacity(data["autoOpacity"].get<float>());
        button = tqButton;
    } else {
        button = engine::Button::create(images["normal"], images["pressed"], images["disabled"]);
    }
    const json& options = member(data, "options");
    if (flag(options, "scale9")) button->setScale9Enabled(true, rectOf(member(options, "capInsets")).value_or(engine::Rect{}));
    // Applied here because setCommonProperties skips buttons, and after scale9 has been switched
    // on.
    if (auto size = sizeOf(member(data, "size"))) button->setContentSize(*size);

    const Vec2 offset = pointOf(member(data, "offset")).value_or(Vec2{});
    const json& labels = member(data, "labels");
    if (tqButton) {
        static const std::pair<const char*, engine::Button::State> kStates[] = {
            {"normal", engine::Button::State::Normal},
            {"pressed", engine::Button::State::Pressed},
            {"disabled", engine::Button::State::Disabled}};
        for (const auto& [name, state] : kStates)
            if (member(labels, name).is_object()) tqButton->setButtonLabel(state, makeLabel(labels[name]));
        tqButton->setLabelOffset(offset);
    } else if (member(labels, "normal").is_object()) {
        // The engine's button has one title for all its states.
        const json& normal = labels["normal"];
        button->setTitleText(text(normal, "text"));
        button->setTitleFontSize(number(normal, "size", 20));
        if (auto c = color3Of(member(normal, "color"))) button->setTitleColor(*c);
        // The font is set only when named, so the button otherwise keeps its default.
        if (!text(normal, "font").empty()) button->setTitleFontName(text(normal, "font"));
        button->setTitleOffset(offset);
    }
    return button;
}

NodePtr createLoadingBar(const Description& data) {
    const json& options = member(data, "options");
    return engine::LoadingBar::create(text(options, "image"), number(options, "percent", 0),
                                      barDirection(member(options, "direction")));
}

NodePtr createSlider(const Description& data) {
    const json& images = member(data, "images");
    auto slider = engine::Slider::create(text(images, "bar"), text(images, "progress"), text(images, "button"),
                                         barDirection(member(data, "direction")));
    // Rounded to the nearest whole percent because the slider takes an int: 49.6 becomes 50.
    slider->setPercent(static_cast<int>(std::lround(number(member(data, "options"), "percent", 0))));
    // setCommonProperties leaves out the size for sliders, so this is the one place it is applied.
    if (auto size = sizeOf(member(data, "size"))) slider->setContentSize(*size);
    return slider;
}

NodePtr createCheckBox(const Description& data) {
    const json& images = member(data, "images");
    engine::CheckBoxImages names;
    names.off = text(images, "off");
    names.on = text(images, "on");
    names.offPressed = text(images, "off_pressed");
    names.onPressed = text(images, "on_pressed");
    names.offDisabled = text(images, "off_disabled");
    names.onDisabled = text(images, "on_disabled");
    auto box = engine::CheckBox::create(names);
    if (flag(member(data, "options"), "selected")) box->setSelected(true);
    const json& label = member(member(data, "labels"), "normal");
    if (label.is_object()) {
        box->setTitleText(text(label, "text"));
        box->titleLabel()->setFontSize(number(label, "size", 20));
        if (auto c = color3Of(member(label, "color"))) box->titleLabel()->setColor(*c);
    }
    if (auto offset = pointOf(member(data, "offset"))) box->setTitleOffset(*offset);
    // A check box group calls this creator directly, bypassing appendChild, so the properties have
    // to be applied here. For a box built through appendChild they are applied a second time with
    // the same values.
    setCommonProperties(*box, data);
    return box;
}

NodePtr createCheckBoxGroup(const Description& data) {
    using D = engine::CheckBoxGroup::Direction;
    static const std::map<std::string, D> names = {{DIRECTION::LEFT_TO_RIGHT, D::LeftToRight},
                                                   {DIRECTION::RIGHT_TO_LEFT, D::RightToLeft},
                                                   {DIRECTION::TOP_TO_BOTTOM, D::TopToBottom},
                                                   {DIRECTION::BOTTOM_TO_TOP, D::BottomToTop}};
    auto group = engine::CheckBoxGroup::create(directionOf(member(data, "direction"), names, D::LeftToRight));
    const json& buttons = member(data, "buttons");
    if (buttons.is_array())
        for (const json& button : buttons) {
            // An entry of false is a gap in the list and adds no box.
            if (button.is_boolean() && !button.get<bool>()) continue;
            // The cast holds because createCheckBox always returns a CheckBox. An entry needs no
            // type, and its "children" and "var" keys are not read here.
            group->addCheckBox(std::static_pointer_cast<engine::CheckBox>(createCheckBox(button)));
        }
    if (auto margin = marginOf(member(data, "margin"))) {
        group->setMargin(*margin);
        // The boxes are already in the group, so they must be laid out again for the new margin to
        // take effect.
        group->layout();
    }
    return group;
}

// Both label types produce the same TTF label from "options"; a bitmap font file named in the
// description is not read.
NodePtr createBMFontLabel(const Description& data) { return makeLabel(member(data, "options")); }
NodePtr createLabel(const Description& data) { return makeLabel(member(data, "options")); }

NodePtr createLabelAtlas(const Description& data) {
    const json& options = member(data, "options");
    const json& start = member(options, "startChar");
    // The first character may be given as text or as a character code, so "0" and 48 mean the
    // same. An empty text, another kind of value or a code that does not convert gives '0'.
    const char startChar = start.is_string() && !start.get<std::string>().empty() ? start.get<std::string>()[0]
                           : start.is_number()                                    ? static_cast<char>(engine::wholeNumberAs<unsigned char>(start).value_or('0'))
                                                                                  : '0';
    return engine::LabelAtlas::create(text(options, "text"), text(data, "filename"), number(options, "w", 0),
                                      number(options, "h", 0), startChar);
}

NodePtr createEditBox(const Description& data) {
    const json& options = member(data, "options");
    // The background image is the one required option; without it the function throws instead of
    // making an invisible box.
    if (text(options, "image").empty()) programmingError("EDIT_BOX needs options.image");
    const engine::Size size =
        sizeOf(member(options, "size")).value_or(sizeOf(member(data, "size")).value_or(engine::Size{}));
    auto box = engine::EditBox::create(size, text(options, "image"));
    box->setPlaceholder(text(options, "placeHolder"));
    if (!text(options, "font").empty()) box->setFontName(text(options, "font"));
    box->setFontSize(number(options, "fontSize", 20));
    box->setText(text(options, "text"));
    box->setPasswordEnabled(flag(options, "isPassword"));
    // Without a limit in the description the box accepts 100 characters.
    box->setMaxLength(static_cast<std::size_t>(number(options, "maxLength", 100)));
    return box;
}

NodePtr createScrollView(const Description& data) {
    const json& options = member(data, "options");
    // Despite its key, "viewRect" is read as a size, [w, h] or {width, height}; an array of four
    // numbers does not match and falls through to "size".
    const engine::Size view =
        sizeOf(member(options, "viewRect")).value_or(sizeOf(member(data, "size")).value_or(engine::Size{}));
    auto scroll = engine::ScrollView::create(view, scrollDirection(member(options, "direction")));
    // Bouncing is on unless the description explicitly says false.
    scroll->setBounceEnabled(!member(options, "bounceable").is_boolean() || options["bounceable"].get<bool>());
    return scroll;
}

NodePtr createListView(const Description& data) {
    const json& options = member(data, "options");
    // Here "viewRect" and "bounceable" are read from the description itself, not from "options" as
    // for a scroll view; only the direction comes from "options".
    const engine::Size view =
        sizeOf(member(data, "viewRect")).value_or(sizeOf(member(data, "size")).value_or(engine::Size{}));
    auto list = ItemListView::create(view, scrollDirection(member(options, "direction")));
    list->setBounceEnabled(!member(data, "bounceable").is_boolean() || data["bounceable"].get<bool>());
    const json& params = member(data, "itemParams");
    // The items are added after the list has its view size, since that size is the default for the
    // items' width and height.
    if (params.is_object()) appendListItems(*list, params, member(params, "data"));
    return list;
}

NodePtr createPageView(const Description& data) {
    const json& options = member(data, "options");
    return engine::PageView::create(
        sizeOf(member(options, "viewRect")).value_or(sizeOf(member(data, "size")).value_or(engine::Size{})));
}

// Hands creation to a factory from the class registry. An unknown name gives null, so build() logs
// a failure as well and the node is left out of the tree.
NodePtr createCustomClass(const Description& data) {
    const std::string name = text(data, "class");
    auto it = classes().find(name);
    if (it == classes().end()) {
        ENGINE_LOG(Error) << "uihelper: no class \"" << name << "\"";
        return nullptr;
    }
    const json& params = member(data, "classParams");
    // A factory always receives an array, empty when "classParams" is missing or of another kind,
    // so it can index by position after checking the length.
    return it->second(params.is_array() ? params : json::array());
}

// Makes a timer that fills either around a circle or along a line. "reverse" is a property of the
// timer in the radial case; for a bar it is resolved here by swapping the direction.
NodePtr createProgressTimer(const Description& data) {
    auto timer = engine::ProgressTimer::create(engine::Sprite::create(text(data, "bar")));
    const bool radial = text(data, "progressType") == "radial";
    timer->setType(radial ? engine::ProgressTimer::Type::Radial : engine::ProgressTimer::Type::Bar);
    if (radial) {
        timer->setReverseDirection(flag(data, "reverse"));
    } else {
        using D = engine::LoadingBar::Direction;
        D direction = barDirection(member(data, "direction"));
        if (flag(data, "reverse")) {
            static const std::map<D, D> opposite = {{D::LeftToRight, D::RightToLeft}, {D::RightToLeft, D::LeftToRight},
                                                    {D::BottomToTop, D::TopToBottom}, {D::TopToBottom, D::BottomToTop}};
            // The map covers all four directions, so at() cannot throw here.
            direction = opposite.at(direction);
        }
        struct Fill {
            Vec2 midpoint, rate;
        };
        // The midpoint is the edge the bar grows from, and the rate selects the axis that changes.
        // Left to right with "reverse" becomes right to left: midpoint (1, 0.5), rate (1, 0), so
        // the bar grows from the right edge.
        static const std::map<D, Fill> fills = {{D::LeftToRight, {{0, 0.5f}, {1, 0}}},
                                                {D::RightToLeft, {{1, 0.5f}, {1, 0}}},
                                                {D::TopToBottom, {{0.5f, 1}, {0, 1}}},
                                                {D::BottomToTop, {{0.5f, 0}, {0, 1}}}};
        timer->setMidpoint(fills.at(direction).midpoint);
        timer->setBarChangeRate(fills.at(direction).rate);
    }
    // A missing percent means a full timer, whereas a loading bar starts at 0.
    timer->setPercentage(number(data, "percent", 100));
    return timer;
}

NodePtr createTQSlider(const Description& data) { return TQSlider::create(data); }

// Adds one item function per data entry and leaves existing items in place. Nothing is changed
// when the class name, the data array or the registered class is missing; the reason is logged.
void appendListItems(ItemListView& list, const Description& params, const json& data, const json& extraArgs) {
    if (!member(params, "class").is_string() || !data.is_array()) {
        ENGINE_LOG(Error) << "appendListItems class and data needed!";
        return;
    }
    auto it = classes().find(params["class"].get<std::string>());
    if (it == classes().end()) {
        ENGINE_LOG(Error) << "uihelper: no class \"" << params["class"].get<std::string>() << "\"";
        return;
    }
    // Margin and item size belong to the whole list, so a later call also changes them for the
    // items already there; a call without a margin sets it back to the default.
    list.setItemMargin(marginOf(member(params, "margin")).value_or(engine::Margin{}));
    list.setItemSize({number(params, "width", list.contentSize().width),
                      number(params, "height", list.contentSize().height)});
    // Copied out of the registry, because the items are built later, when the class may have been
    // replaced or removed.
    ClassFactory factory = it->second;
    for (const json& entry : data) {
        // The entry is always the first argument and the extra ones follow: entry 7 with extras
        // ["a"] gives [7, "a"].
        json args = json::array({entry});
        if (extraArgs.is_array()) args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        // Captured by value, since the function runs when the row is filled and `data` may be gone
        // by then.
        list.appendItem([factory, args] { return factory(args); });
    }
    // Once after the loop, so the list is rebuilt a single time however many entries were added.
    list.reloadData();
}

std::map<std::string, std::string> getButtonStateImages(const Description& options) {
    std::map<std::string, std::string> images;
    for (const char* state : {"normal", "pressed", "disabled"})
        if (member(options, state).is_string()) images[state] = options[state].get<std::string>();
    return images;
}

void loadTextures(const json& textures) {
    if (!textures.is_array()) return;
    for (const json& entry : textures) {
        // An entry is a bare frame file name or an array of the file and its texture; wrapping the
        // bare name lets one path handle both.
        const json args = entry.is_array() ? entry : json::array({entry});
        // A malformed entry is passed over without a log line, and the remaining ones are still
        // loaded.
        if (args.empty() || !args[0].is_string()) continue;
        const std::string texture = args.size() > 1 && args[1].is_string() ? args[1].get<std::string>() : "";
        // A failed load is only a warning; rendering continues with the other files.
        if (!engine::SpriteFrameCache::instance().addSpriteFramesWithFile(args[0].get<std::string>(), texture)) {
            ENGINE_LOG(Warn) << "uihelper: cannot load " << args[0].get<std::string>();
        }
    }
}

// --- position arithmetic ----------------------------------------------------------------------

float percentX(float x) { return x / DESIGN_WIDTH; }
float percentY(float y) { return y / DESIGN_HEIGHT; }
// Values strictly between -2 and 2 are taken as fractions and kept, all others as design pixels:
// 0.5 stays 0.5, while 320 becomes 320 / DESIGN_WIDTH. A design coordinate of 1 pixel can
// therefore not be expressed.
float calcPx(float px) { return px > -2 && px < 2 ? px : percentX(px); }
float calcPy(float py) { return py > -2 && py < 2 ? py : percentY(py); }
// Steps back from the anchor to the near edge, then inwards by the offset: x 100, width 40, offset
// 5 and anchor 0.5 give 100 - 20 + 5 = 85. calcRightX gives 115 for the same input.
float calcLeftX(float x, float w, float offset, float anchorX) { return x - w * anchorX + offset; }
// The far edge lies (1 - anchor) of the size beyond the anchor; for the centre anchor both
// edges are half the size away.
float calcRightX(float x, float w, float offset, float anchorX) { return x + w * (1 - anchorX) - offset; }
float calcLeftY(float y, float h, float offset, float anchorY) { return y - h * anchorY + offset; }
// On the vertical axis the "right" edge is the top one, and the offset again moves inwards, here
// downwards.
float calcRightY(float y, float h, float offset, float anchorY) { return y + h * (1 - anchorY) - offset; }

// Finds the lower left corner of a w by h box whose anchor lies at the described position. With px
// 0.5 on a screen 800 wide, w 200, anchor 0.5 and no offset, x is 400 - 100 = 300.
Vec2 calcLeftBottomPosition(const json& posInfo, float w, float h, float offsetX, float offsetY, float anchorX,
                            float anchorY) {
    const engine::Size screen = engine::Director::instance().visibleSize();
    float x = number(posInfo, "x", 0), y = number(posInfo, "y", 0);
    // A relative position replaces the absolute one on its axis only, so "px" can be combined with
    // "y".
    if (isNumber(posInfo, "px")) x = calcPx(posInfo["px"].get<float>()) * screen.width;
    if (isNumber(posInfo, "py")) y = calcPy(posInfo["py"].get<float>()) * screen.height;
    return {calcLeftX(x, w, offsetX, anchorX), calcLeftY(y, h, offsetY, anchorY)};
}

// Shrinks a box by its margins; a missing right or top margin copies the opposite one. With x 100,
// w 200, left margin 10 and anchor 0.5, the edges are 10 and 190, so the rectangle is 180 wide.
engine::Rect calcScrollRect(float x, float y, float w, float h, float leftMargin, float bottomMargin,
                            std::optional<float> rightMargin, std::optional<float> topMargin, float anchorX,
                            float anchorY) {
    const float left = calcLeftX(x, w, leftMargin, anchorX);
    const float bottom = calcLeftY(y, h, bottomMargin, anchorY);
    const float right = calcRightX(x, w, rightMargin.value_or(leftMargin), anchorX);
    const float top = calcRightY(y, h, topMargin.value_or(bottomMargin), anchorY);
    return {left, bottom, right - left, top - bottom};
}

// --- images -------------------------------------------------------------------------------------------

bool checkSupportFormat(const std::string& filename) {
    // Names starting with '#' are accepted without loading anything, so this says nothing about
    // whether such an image exists.
    if (!filename.empty() && filename[0] == '#') return true;
    engine::Renderer* renderer = engine::Director::instance().renderer();
    // Without a renderer nothing can be loaded, so every ordinary file name counts as unsupported.
    if (!renderer || filename.empty()) return false;
    engine::TexturePtr texture = renderer->loadTexture(filename);
    // The renderer may return a placeholder texture, so a non-null result alone does not prove
    // that the image was readable.
    return texture && !texture->isPlaceholder();
}

// Returns a clipping node shaped by the mask, with the image as its child. If the image is
// unsupported, the clip comes back without an image and the second member is an empty node instead
// of null, which tells callers of the failure.
MaskedImage makeImageWithMask(const std::string& imageName, const std::string& maskName) {
    auto stencil = engine::Sprite::create(maskName);
    auto clip = engine::ClippingNode::create(stencil);
    clip->setAlphaThreshold(0);
    if (!checkSupportFormat(imageName)) {
        ENGINE_LOG(Error) << "unsupport image format with: " << imageName;
        return {clip, engine::Node::create()};
    }
    auto image = engine::Sprite::create(imageName);
    const engine::Size size = image->contentSize();
    const float shorter = std::min(size.width, size.height);
    // Scales the shorter side to the mask's width: an image of 200 by 100 with a mask 50 wide is
    // scaled by 0.5 to 100 by 50. The test avoids dividing by zero for an empty image.
    if (shorter > 0) image->setScale(stencil->contentSize().width / shorter);
    clip->addChild(image);
    // Lets an opacity set on the returned clip reach the image inside it.
    clip->setCascadeOpacityEnabled(true);
    return {clip, nullptr};
}

// --- touch ----------------------------------------------------------------------------------------------

std::shared_ptr<engine::TouchListener> setTouchHandler(engine::Node& node, TouchHandlerCallback onEnded,
                                                       TouchHandlerCallback onBegan, TouchHandlerCallback onMoved) {
    node.setTouchEnabled(true);
    auto listener = engine::TouchListener::create();
    listener->swallow = true;
    engine::Node* target = &node;  // the listener lives and dies with the node
    // Evaluated at each event, so the test follows a node that moves or is scaled during the
    // touch.
    auto inside = [target](const engine::Touch& touch) { return target->cascadeBoundingBox().contains(touch.location); };
    // Claims the touch whether or not a callback is given; a false result would keep the later
    // events from arriving. The position is not tested here, unlike in the other three handlers.
    listener->onBegan = [onBegan](const engine::Touch& touch) {
        if (onBegan) onBegan({"began", touch});
        return true;
    };
    listener->onMoved = [inside, onMoved](const engine::Touch& touch) {
        if (onMoved && inside(touch)) onMoved({"moved", touch});
    };
    // A touch that ends outside the node is not reported, so dragging off before release works as
    // a way to cancel.
    listener->onEnded = [inside, onEnded](const engine::Touch& touch) {
        if (onEnded && inside(touch)) onEnded({"ended", touch});
    };
    // Cancellation goes to the same callback as a normal end, so the callback must check the event
    // name before treating it as a tap.
    listener->onCancelled = [inside, onEnded](const engine::Touch& touch) {
        if (onEnded && inside(touch)) onEnded({"cancelled", touch});
    };
    node.addTouchListener(listener);
    return listener;
}

}  // namespace tq::uihelper
