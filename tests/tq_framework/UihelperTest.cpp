/*
 * Checks the builder that turns JSON descriptions into trees of nodes, and the helpers around it
 * for positions, list items, masked images and touches. The fixture supplies a running scene,
 * images of known size, one registered node class and a string that captures the log. Tests render
 * or create from a description, find the nodes again through their names, and compare types,
 * places and settings. Faults in the data are looked for in the captured log, while misuse by the
 * programmer is expected to throw. The expected places rest on a screen of 800 x 480 points.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/CheckBoxGroup.h"
#include "engine/EditBox.h"
#include "engine/Label.h"
#include "engine/LoadingBar.h"
#include "engine/Log.h"
#include "engine/PageView.h"
#include "engine/ScrollView.h"
#include "engine/Slider.h"
#include "support/EngineTest.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "tq_framework/TQPushButton.h"
#include "tq_framework/TQSlider.h"
#include "tq_framework/uihelper.h"

using namespace engine;
using json = nlohmann::json;
namespace ui = tq::uihelper;
namespace TYPES = tq::uihelper::TYPES;

namespace {

// A node class the descriptions name by module: a node whose name is its first argument.
NodePtr namedNode(const json& args) {
    auto node = Node::create();
    // A string is used as it is, and other values are written as JSON, because reading a number as
    // a string would throw. An empty argument list gives an empty name.
    node->setName(args.empty() ? "" : args[0].is_string() ? args[0].get<std::string>() : args[0].dump());
    // The fixed size lets the tests recognise these nodes by their content size.
    node->setContentSize({10, 10});
    return node;
}

class UihelperTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        // The sizes matter, since many expected sizes below come straight from them. The first
        // entry is spelled out as a pair to fix the type for the entries written with braces
        // alone.
        for (auto [path, size] : {std::pair{"img/a.png", Size{40, 30}}, {"img/btn.png", Size{60, 20}},
                                  {"img/bar.png", Size{200, 12}}, {"img/knob.png", Size{16, 16}},
                                  {"img/edit.png", Size{20, 20}}, {"img/box.png", Size{24, 24}}})
            renderer.addImage(path, size);
        // The class registry outlives the test, so TearDown() resets it to keep this name from
        // reaching other tests.
        ui::registerClass("test.Custom", namedNode);
        log::setCapture(&logged);
    }
    void TearDown() override {
        // The log holds a pointer to the fixture's string, so the capture has to end before the
        // fixture is destroyed.
        log::setCapture(nullptr);
        ui::resetClasses();
    }

    std::shared_ptr<Scene> scene;
    std::string logged;
};

// One description with every node type and the common properties, and the tree it must give.
TEST_F(UihelperTest, RenderBuildsEveryTypeWithItsCommonProperties) {
    // Used twice in the group below, with a false entry between the two to show that such an entry
    // is passed over.
    const json checkBox = {{"type", TYPES::CHECK_BOX}, {"images", {{"off", "img/box.png"}, {"on", "img/box.png"}}}};
    // A braced list becomes a JSON object when each of its entries is a pair starting with a
    // string, and an array otherwise. That is why a single child needs an extra pair of braces,
    // and why {0, 1} stays an array. When adding a child, also add a row to the expected table and
    // raise the child count.
    const json data = {
        {"type", TYPES::ROOT},
        {"children",
         {{{"type", TYPES::LAYER},
           {"var", "layer"},
           {"size", {{"width", 400}, {"height", 300}}},
           {"x", 10},
           {"y", 20},
           {"children",
            {
                {{"type", TYPES::NODE}, {"var", "node"}, {"ppx", 0.5}, {"ppy", 0.5}, {"ap", {0, 1}}, {"scale", 2},
                 {"rotate", 30}, {"visible", false}, {"opacity", 128},
                 {"children", {{{"type", TYPES::LABEL}, {"parentVar", "title"}, {"options", {{"text", "标题"}}}}}}},
                {{"type", TYPES::SPRITE}, {"var", "sprite"}, {"filename", "img/a.png"}, {"px", 0.5}, {"py", 240},
                 {"flipX", true}},
                {{"type", TYPES::SPRITE}, {"var", "gray"}, {"filename", "img/a.png"}, {"isGray", true}},
                {{"type", TYPES::SPRITE}, {"var", "nine"}, {"filename", "img/a.png"}, {"scale9", true},
                 {"capInsets", {5, 5, 30, 20}}, {"size", {100, 50}}},
                {{"type", TYPES::BUTTON}, {"var", "button"}, {"normal", "img/btn.png"},
                 {"labels", {{"normal", {{"text", "OK"}, {"size", 16}}}}}, {"align", {"bottom_left", 5, 6}}},
                {{"type", TYPES::BUTTON}, {"var", "tqButton"}, {"normal", "img/btn.png"}, {"autoScale", 0.9},
                 {"labels", {{"normal", {{"text", "按"}}}, {"pressed", {{"text", "下"}}}}}, {"scaleX", 3}, {"scaleY", 4}},
                {{"type", TYPES::LOADING_BAR}, {"var", "loading"}, {"options", {{"image", "img/bar.png"}, {"percent", 30}}}},
                {{"type", TYPES::SLIDER}, {"var", "slider"}, {"direction", "bottom_to_top"},
                 {"images", {{"bar", "img/bar.png"}, {"progress", "img/bar.png"}, {"button", "img/knob.png"}}},
                 {"options", {{"percent", 40}}}},
                {{"type", TYPES::CHECK_BOX}, {"var", "check"}, {"images", {{"off", "img/box.png"}, {"on", "img/box.png"}}},
                 {"options", {{"selected", true}}}, {"labels", {{"normal", {{"text", "CB"}}}}}, {"x", 7}},
                {{"type", TYPES::BM_FONT_LABEL}, {"var", "bm"}, {"options", {{"text", "bm"}}}},
                {{"type", TYPES::LABEL}, {"var", "label"}, {"options", {{"text", "你好"}, {"size", 24}, {"color", {255, 0, 0}}}},
                 {"x", 100}, {"px", 0.25}, {"y", 33}},
                {{"type", TYPES::LABEL_ATLAS}, {"var", "atlas"}, {"filename", "img/a.png"},
                 {"options", {{"text", "123"}, {"w", 10}, {"h", 16}, {"startChar", "0"}}}},
                {{"type", TYPES::EDIT_BOX}, {"var", "edit"},
                 {"options", {{"image", "img/edit.png"}, {"size", {120, 30}}, {"placeHolder", "名字"}, {"maxLength", 8}}}},
                {{"type", TYPES::SCROLL_VIEW}, {"var", "scroll"}, {"options", {{"viewRect", {100, 90}}, {"bounceable", false}}}},
                {{"type", TYPES::LIST_VIEW}, {"var", "list"}, {"viewRect", {100, 200}},
                 {"itemParams", {{"class", "test.Custom"}, {"data", {"a", "b", "c"}}, {"height", 40}}}},
                {{"type", TYPES::PAGE_VIEW}, {"var", "pages"}, {"options", {{"viewRect", {200, 100}}}}},
                {{"type", TYPES::CHECK_BOX_GROUP}, {"var", "group"}, {"buttons", {checkBox, false, checkBox}},
                 {"margin", {0, 5, 0, 5}}},
                {{"type", TYPES::CUSTOM}, {"var", "custom"}, {"class", "test.Custom"}, {"classParams", {"hello"}}},
                {{"type", TYPES::PROGRESS_TIMER}, {"var", "timer"}, {"bar", "img/bar.png"}, {"direction", "bottom_to_top"}},
                {{"type", TYPES::TQ_SLIDER}, {"var", "tqSlider"}, {"bar", "img/bar.png"}, {"button", "img/knob.png"},
                 {"percent", 25}},
                {{"type", TYPES::LAYER_COLOR}, {"var", "color"}, {"color", {10, 20, 30, 40}}, {"touchEnabled", true}},
            }}}}}};
    ui::render(*scene, data);
    // An empty log shows that no entry was reported as faulty, which a missing node alone would
    // not explain.
    EXPECT_EQ(logged, "");

    auto layer = ui::varAs<Layer>(*scene, "layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->parent(), scene.get());
    EXPECT_EQ(layer->position(), (Vec2{10, 20}));
    EXPECT_FALSE(layer->isTouchEnabled());  // layers take touches only when asked to
    // The 21 direct children match the rows of the table below. The label called title is not
    // among them, because it hangs under the first node.
    EXPECT_EQ(layer->childCount(), 21u);

    // One row of expectations for a named node. The text is compared for all rows, so nodes
    // without a text expect an empty one.
    struct Expect {
        const char* var;
        std::function<bool(const NodePtr&)> isType;
        Vec2 position, anchor;
        Size size;  // 0 x 0: not checked
        std::string text;
    };
    // Accepts the class or one derived from it. The argument is a null pointer that is never read
    // and only carries the type.
    auto is = [](auto* typed) {
        return [](const NodePtr& n) { return dynamic_cast<std::remove_pointer_t<decltype(typed)>*>(n.get()) != nullptr; };
    };
    // Accepts the very class and nothing derived from it, so a plain button and a TQPushButton
    // cannot be mistaken for each other. Keeping a reference is fine, because type_info objects
    // live as long as the program.
    auto exactly = [](const std::type_info& type) { return [&type](const NodePtr& n) {
        const engine::Node& node = *n;
        return typeid(node) == type;
    }; };
    // The first cast that fits decides which text is read. The labels of the button with one label
    // per state are checked separately further down.
    auto labelText = [](const NodePtr& n) -> std::string {
        if (auto l = std::dynamic_pointer_cast<Label>(n)) return l->string();
        if (auto l = std::dynamic_pointer_cast<LabelAtlas>(n)) return l->string();
        if (auto b = std::dynamic_pointer_cast<Button>(n)) return b->titleText();
        if (auto c = std::dynamic_pointer_cast<CheckBox>(n)) return c->titleText();
        if (auto e = std::dynamic_pointer_cast<EditBox>(n)) return e->placeholder();
        return "";
    };
    // Places and sizes follow from the description. The node with ppx and ppy 0.5 sits at the
    // middle of its 400 x 300 parent, (200, 150). The label's px of 0.25 gives 800 x 0.25 = 200
    // and beats its x of 100. The group is two boxes of 24 with 5 points on either side, 2 x 34 =
    // 68. The atlas has three characters of 10 x 16. Scaling leaves the content size alone, so
    // tqButton still has 60 x 20.
    const Expect expected[] = {
        {"node", exactly(typeid(Node)), {200, 150}, {0, 1}, {}, ""},
        {"sprite", exactly(typeid(Sprite)), {400, 240}, {0.5f, 0.5f}, {40, 30}, ""},
        {"gray", is((ui::GraySprite*)nullptr), {0, 0}, {0.5f, 0.5f}, {40, 30}, ""},
        {"nine", exactly(typeid(Scale9Sprite)), {0, 0}, {0.5f, 0.5f}, {100, 50}, ""},
        {"button", exactly(typeid(Button)), {5, 6}, {0, 0}, {60, 20}, "OK"},
        {"tqButton", exactly(typeid(tq::TQPushButton)), {0, 0}, {0.5f, 0.5f}, {60, 20}, ""},
        {"loading", exactly(typeid(LoadingBar)), {0, 0}, {0.5f, 0.5f}, {}, ""},
        {"slider", exactly(typeid(Slider)), {0, 0}, {0.5f, 0.5f}, {200, 12}, ""},
        {"check", exactly(typeid(CheckBox)), {7, 0}, {0.5f, 0.5f}, {24, 24}, "CB"},
        {"bm", is((Label*)nullptr), {0, 0}, {0.5f, 0.5f}, {}, "bm"},
        {"label", is((Label*)nullptr), {200, 33}, {0.5f, 0.5f}, {}, "你好"},
        {"atlas", exactly(typeid(LabelAtlas)), {0, 0}, {0, 0}, {30, 16}, "123"},
        {"edit", exactly(typeid(EditBox)), {0, 0}, {0.5f, 0.5f}, {120, 30}, "名字"},
        {"scroll", exactly(typeid(ScrollView)), {0, 0}, {0, 0}, {100, 90}, ""},
        {"list", exactly(typeid(ui::ItemListView)), {0, 0}, {0, 0}, {100, 200}, ""},
        {"pages", exactly(typeid(PageView)), {0, 0}, {0, 0}, {200, 100}, ""},
        {"group", exactly(typeid(CheckBoxGroup)), {0, 0}, {0, 0}, {68, 24}, ""},
        {"custom", exactly(typeid(Node)), {0, 0}, {0, 0}, {10, 10}, ""},
        {"timer", exactly(typeid(ProgressTimer)), {0, 0}, {0.5f, 0.5f}, {200, 12}, ""},
        {"tqSlider", exactly(typeid(tq::TQSlider)), {0, 0}, {0, 0}, {}, ""},
        {"color", exactly(typeid(LayerColor)), {0, 0}, {0.5f, 0.5f}, {}, ""},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.var);
        // The names are looked up on the scene although the nodes belong to the layer, because
        // render() records them on the node it was given.
        NodePtr node = ui::var(*scene, e.var);
        // An assertion in this loop ends the whole test, which is needed here because the lines
        // below read the node.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->parent(), layer.get());
        const engine::Node& made = *node;
        EXPECT_TRUE(e.isType(node)) << typeid(made).name();
        // A small tolerance is allowed, since the places are worked out from fractions in floating
        // point.
        EXPECT_NEAR(node->positionX(), e.position.x, 1e-3);
        EXPECT_NEAR(node->positionY(), e.position.y, 1e-3);
        EXPECT_EQ(node->anchorPoint(), e.anchor);
        if (e.size.width > 0) {
            EXPECT_EQ(node->contentSize(), e.size);
        }
        EXPECT_EQ(labelText(node), e.text);
    }

    // The remaining common properties and the settings each creator reads.
    auto node = ui::var(*scene, "node");
    EXPECT_EQ(node->scale(), 2);
    EXPECT_EQ(node->rotation(), 30);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->opacity(), 128);
    EXPECT_TRUE(node->isCascadeOpacityEnabled());
    auto title = ui::varAs<Label>(*node, "title");  // parentVar: kept on the parent
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->string(), "标题");
    // The same name must not be found on the scene, as parentVar records it on the direct parent
    // alone.
    EXPECT_EQ(ui::var(*scene, "title"), nullptr);
    EXPECT_TRUE(ui::var(*scene, "sprite")->isFlippedX());
    EXPECT_EQ(ui::varAs<Label>(*scene, "label")->color(), (Color3B{255, 0, 0}));
    EXPECT_EQ(ui::varAs<Label>(*scene, "label")->style().size, 24);
    auto tqButton = ui::varAs<tq::TQPushButton>(*scene, "tqButton");
    // The autoScale key is what made this description a TQPushButton, while the other button has
    // one label and no such key and stays a plain one.
    EXPECT_EQ(tqButton->autoScale(), 0.9f);
    EXPECT_EQ(tqButton->scaleX(), 3);
    EXPECT_EQ(tqButton->scaleY(), 4);
    EXPECT_EQ(tqButton->buttonLabel(Button::State::Normal)->string(), "按");
    EXPECT_EQ(tqButton->buttonLabel(Button::State::Pressed)->string(), "下");
    auto loading = ui::varAs<LoadingBar>(*scene, "loading");
    EXPECT_EQ(loading->direction(), LoadingBar::Direction::LeftToRight);  // no direction: left to right
    EXPECT_EQ(loading->percent(), 30);
    auto slider = ui::varAs<Slider>(*scene, "slider");
    EXPECT_EQ(slider->direction(), Slider::Direction::BottomToTop);
    EXPECT_EQ(slider->percent(), 40);
    EXPECT_TRUE(ui::varAs<CheckBox>(*scene, "check")->isSelected());
    EXPECT_EQ(ui::varAs<EditBox>(*scene, "edit")->maxLength(), 8u);
    EXPECT_FALSE(ui::varAs<ScrollView>(*scene, "scroll")->isBounceEnabled());
    auto list = ui::varAs<ui::ItemListView>(*scene, "list");
    EXPECT_EQ(list->itemCount(), 3u);
    // The width comes from the view's 100 points and the height from the item parameters.
    EXPECT_EQ(list->itemSize(), (Size{100, 40}));
    auto group = ui::varAs<CheckBoxGroup>(*scene, "group");
    EXPECT_EQ(group->count(), 2u);  // the false entry is skipped
    EXPECT_EQ(group->margin().left, 5);
    EXPECT_EQ(ui::var(*scene, "custom")->name(), "hello");
    auto timer = ui::varAs<ProgressTimer>(*scene, "timer");
    EXPECT_EQ(timer->type(), ProgressTimer::Type::Bar);
    // The description gives no percentage, so the timer starts full.
    EXPECT_EQ(timer->percentage(), 100);
    // A bar that fills upwards starts from the middle of its lower edge, and the change rate in
    // the next check lets it grow in y only.
    EXPECT_EQ(timer->midpoint(), (Vec2{0.5f, 0}));
    EXPECT_EQ(timer->barChangeRate(), (Vec2{0, 1}));
    EXPECT_EQ(ui::varAs<tq::TQSlider>(*scene, "tqSlider")->getPercentage(), 25);
    auto color = ui::varAs<LayerColor>(*scene, "color");
    EXPECT_EQ(color->color(), (Color3B{10, 20, 30}));
    // The fourth value of the color is the opacity.
    EXPECT_EQ(color->opacity(), 40);
    EXPECT_TRUE(color->isTouchEnabled());
}

// Values nearer to 0 than 2 are fractions of the screen, and others are design points divided by
// the screen size first. So py -0.25 gives 480 x -0.25 = -120, and px 400 gives 400 / 800 = 0.5,
// the same place as px 0.5.
TEST_F(UihelperTest, ScreenFractionsAndDesignPointsGiveTheSamePlaces) {
    struct Case {
        json keys;
        Vec2 expected;
    } cases[] = {
        {{{"px", 0.5}}, {400, 0}},
        {{{"px", 400}}, {400, 0}},                  // 400 / 800 of the screen width
        {{{"x", 100}, {"px", 0.5}}, {400, 0}},      // px wins over x
        {{{"py", -0.25}}, {0, -120}},
        {{{"py", 120}, {"y", 5}}, {0, 120}},
        {{{"x", 2}, {"y", -2}}, {2, -2}},
        {{{"align", {{0, 1}, 30, 40}}}, {30, 40}},
        {{{"align", {0, 1}}}, {0, 0}},              // needs exactly three values
    };
    for (const auto& c : cases) {
        // The keys are copied so that the type can be added without changing the table.
        json d = c.keys;
        d["type"] = TYPES::NODE;
        // The node has no parent here, which shows that these keys depend on the screen and not on
        // where the node is placed.
        NodePtr node = ui::createObject(d);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->position(), c.expected) << d.dump();
    }
}

TEST_F(UihelperTest, FaultyDescriptionsAreReportedAndSkipped) {
    // The two faulty entries stand between two good ones. The entry without a type also has a
    // child, which must be dropped with it rather than attached elsewhere.
    const json data = {{"type", TYPES::ROOT},
                       {"children",
                        {{{"type", TYPES::NODE}, {"var", "first"}},
                         {{"var", "untyped"}, {"children", {{{"type", TYPES::NODE}, {"var", "orphan"}}}}},
                         {{"type", TYPES::CUSTOM}, {"class", "no.SuchClass"}},
                         {{"type", TYPES::NODE}, {"var", "last"}}}}};
    ui::render(*scene, data);
    // A missing type is logged as nil, and the unknown class is logged with the number of its
    // type.
    EXPECT_NE(logged.find("create object fail nil"), std::string::npos) << logged;
    EXPECT_NE(logged.find("create object fail 16"), std::string::npos) << logged;
    EXPECT_NE(ui::var(*scene, "first"), nullptr);
    EXPECT_NE(ui::var(*scene, "last"), nullptr);  // siblings after a fault are still built
    EXPECT_EQ(ui::var(*scene, "orphan"), nullptr);
    EXPECT_EQ(scene->childCount(), 2u);

    // Cleared before each new attempt, so that a message from an earlier one cannot satisfy the
    // next search.
    logged.clear();
    ui::render(*scene, nullptr);
    EXPECT_NE(logged.find("data empty."), std::string::npos);

    // A wrong top type: its textures are loaded, nothing is built.
    const auto dir = std::filesystem::path(test_support::testOutputDir("uihelper"));
    const auto plist = (dir / "tips.plist").string();
    // The temporary stream closes at the end of this statement, so the file is complete when
    // render() reads it.
    std::ofstream(plist) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>
<key>tip_one.png</key><dict><key>frame</key><string>{{0,0},{20,10}}</string>
<key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{20,10}</string></dict>
</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>)";
    // The frame is dropped from the shared cache first, so that finding it afterwards proves this
    // call loaded it.
    SpriteFrameCache::instance().removeSpriteFrame("tip_one.png");
    logged.clear();
    ui::render(*scene, {{"type", TYPES::LAYER}, {"textures", {{plist}}}, {"children", {{{"type", TYPES::NODE}}}}});
    EXPECT_NE(logged.find("node isnt ROOT"), std::string::npos);
    EXPECT_NE(SpriteFrameCache::instance().getSpriteFrame("tip_one.png"), nullptr);
    // Still the two nodes from the first description, so the child of the wrongly typed top entry
    // was not built.
    EXPECT_EQ(scene->childCount(), 2u);

    // Programming errors: a type without a creator, required values of a type.
    EXPECT_THROW(ui::createObject({{"type", 99}}), std::logic_error);
    EXPECT_THROW(ui::createObject({{"type", TYPES::ROOT}}), std::logic_error);
    EXPECT_THROW(ui::createObject({{"type", TYPES::LAYER_COLOR}, {"color", {1, 2, 3}}}), std::logic_error);
    EXPECT_THROW(ui::createObject({{"type", TYPES::EDIT_BOX}, {"options", json::object()}}), std::logic_error);
    EXPECT_THROW(ui::createObject({{"type", TYPES::TQ_SLIDER}, {"bar", "img/bar.png"}}), std::logic_error);
}

TEST_F(UihelperTest, VarsAreWeakAndCreateObjectKeepsOnlyParentVars) {
    NodePtr made = ui::createObject(
        {{"type", TYPES::NODE}, {"children", {{{"type", TYPES::NODE}, {"var", "v"}, {"parentVar", "p"}}}}});
    // Must hold before the first child is read in the next line.
    ASSERT_EQ(made->childCount(), 1u);
    EXPECT_EQ(ui::var(*made, "p"), made->children()[0]);
    // The name v has no place to be recorded, since createObject() is given no root to keep it on.
    // The parentVar only needs the parent, which exists.
    EXPECT_EQ(ui::var(*made, "v"), nullptr);

    ui::render(*scene, {{"type", TYPES::ROOT}, {"children", {{{"type", TYPES::NODE}, {"var", "gone"}}}}});
    // The name has to work while the node lives, otherwise the null after the removal would prove
    // nothing.
    ASSERT_NE(ui::var(*scene, "gone"), nullptr);
    // The scene is the node's last owner, so this destroys it.
    scene->removeAllChildren();
    EXPECT_EQ(ui::var(*scene, "gone"), nullptr);  // the name does not keep the node alive
}

TEST_F(UihelperTest, ScrollAndListViewsBounceUnlessToldNot) {
    struct Case {
        json d;
        bool bounces;
    } cases[] = {
        {{{"type", TYPES::SCROLL_VIEW}, {"options", {{"viewRect", {50, 50}}}}}, true},
        {{{"type", TYPES::SCROLL_VIEW}, {"options", {{"viewRect", {50, 50}}, {"bounceable", false}}}}, false},
        {{{"type", TYPES::LIST_VIEW}, {"viewRect", {50, 50}}}, true},
        {{{"type", TYPES::LIST_VIEW}, {"viewRect", {50, 50}}, {"bounceable", false}}, false},
        // The list view reads the description's key, not its options'.
        {{{"type", TYPES::LIST_VIEW}, {"viewRect", {50, 50}}, {"options", {{"bounceable", false}}}}, true},
    };
    // The cast to ScrollView serves both types, since the list view shares its bounce setting.
    for (const auto& c : cases)
        EXPECT_EQ(std::static_pointer_cast<ScrollView>(ui::createObject(c.d))->isBounceEnabled(), c.bounces) << c.d.dump();
}

// Each new item is made by calling the class with the entry followed by the extra arguments. The
// test class names its node after the first argument, so the names x and y show that the entry
// comes first.
TEST_F(UihelperTest, ListItemsAreMadeByTheirClassWithEntryAndExtraArguments) {
    auto list = ui::ItemListView::create({100, 120});
    scene->addChild(list);
    ui::appendListItems(*list, {{"class", "test.Custom"}, {"height", 30}, {"margin", {2, 0, 3, 0}}},
                        json::array({"x", "y"}), json::array({"extra"}));
    // A second call adds to the items already there, but its height and margin replace the earlier
    // ones for the whole list.
    ui::appendListItems(*list, {{"class", "test.Custom"}, {"height", 30}}, json::array({"z"}));
    EXPECT_EQ(list->itemCount(), 3u);
    // A frame is run before the visible items are asked for. Three items of 30 take 90 of the 120
    // points, so all of them should be visible.
    frame();
    std::vector<std::string> names;
    for (std::size_t i : list->visibleIndices()) names.push_back(list->itemAt(i)->content()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(list->itemSize(), (Size{100, 30}));
    EXPECT_EQ(list->itemMargin().top, 0);  // the last call's margin (none) applies

    // Without a class nothing can be made, so the call logs the fault and leaves the list as it
    // was.
    ui::appendListItems(*list, {{"height", 30}}, json::array({"w"}));
    EXPECT_NE(logged.find("appendListItems class and data needed!"), std::string::npos);
    EXPECT_EQ(list->itemCount(), 3u);
}

// Numbers between -2 and 2 pass through unchanged, and from 2 or -2 on they are divided by the
// screen's width or height. So 2 becomes 2 / 800 and 240 becomes 240 / 480 = 0.5.
TEST_F(UihelperTest, PositionArithmetic) {
    EXPECT_FLOAT_EQ(ui::calcPx(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ui::calcPx(-1.9f), -1.9f);
    EXPECT_FLOAT_EQ(ui::calcPx(2), 2.0f / 800);  // 2 is no longer a fraction
    EXPECT_FLOAT_EQ(ui::calcPy(240), 0.5f);
    EXPECT_FLOAT_EQ(ui::calcPy(-2), -2.0f / 480);

    // The rectangle is centred on the point by default: 100 - 50 / 2 = 75 and 100 - 40 / 2 = 80.
    EXPECT_EQ(ui::calcScrollRect(100, 100, 50, 40), (Rect{75, 80, 50, 40}));
    // Margins: the right one defaults to the left one, the top one to the bottom one.
    EXPECT_EQ(ui::calcScrollRect(100, 100, 50, 40, 5, 4), (Rect{80, 84, 40, 32}));
    // A zero given outright is kept and not replaced by the default, so only one margin is taken
    // off each side: 50 - 5 = 45 and 40 - 4 = 36.
    EXPECT_EQ(ui::calcScrollRect(100, 100, 50, 40, 5, 4, 0, 0), (Rect{80, 84, 45, 36}));
    // Empty braces leave the right and top margins unset. With the anchor at the upper left, x
    // stays at 100 and y becomes 100 - 40 = 60.
    EXPECT_EQ(ui::calcScrollRect(100, 100, 50, 40, 0, 0, {}, {}, 0, 1), (Rect{100, 60, 50, 40}));

    // Half the size is taken off the centre: 100 - 10 = 90 and 50 - 5 = 45.
    EXPECT_EQ(ui::calcLeftBottomPosition({{"x", 100}, {"y", 50}}, 20, 10), (Vec2{90, 45}));
    // Here px wins over x, giving 800 x 0.5 - 10 + 3 = 393, where 3 is the added offset. In y it
    // is 240 - 5 = 235.
    EXPECT_EQ(ui::calcLeftBottomPosition({{"x", 100}, {"px", 0.5}, {"py", 240}}, 20, 10, 3, 0), (Vec2{393, 235}));
    // Missing keys count as 0, and the anchor (0, 0) given last takes nothing off.
    EXPECT_EQ(ui::calcLeftBottomPosition(json::object(), 20, 10, 0, 0, 0, 0), (Vec2{0, 0}));
}

TEST_F(UihelperTest, MaskedImageNeedsADecodableImage) {
    renderer.addImage("img/mask.png", {50, 50});
    renderer.addImage("img/photo.png", {200, 100});
    ui::MaskedImage masked = ui::makeImageWithMask("img/photo.png", "img/mask.png");
    ASSERT_NE(masked.clip, nullptr);
    EXPECT_EQ(masked.empty, nullptr);
    ASSERT_EQ(masked.clip->childCount(), 1u);
    // The mask is 50 wide and the photo's shorter side is 100, so 50 / 100 = 0.5 lets the photo
    // cover the mask fully.
    EXPECT_FLOAT_EQ(masked.clip->children()[0]->scale(), 0.5f);  // mask width / shorter image side
    EXPECT_EQ(masked.clip->alphaThreshold(), 0);
    EXPECT_TRUE(masked.clip->isCascadeOpacityEnabled());

    // A missing image still gives a clip node, so the caller always has something to place, but it
    // has no child and the empty member is set.
    ui::MaskedImage broken = ui::makeImageWithMask("img/missing.png", "img/mask.png");
    ASSERT_NE(broken.clip, nullptr);
    EXPECT_NE(broken.empty, nullptr);
    EXPECT_EQ(broken.clip->childCount(), 0u);
    EXPECT_NE(logged.find("unsupport image format with: img/missing.png"), std::string::npos);
    // A name starting with # stands for a sprite frame and is accepted without looking for a file.
    EXPECT_TRUE(ui::checkSupportFormat("#any_frame.png"));
}

// A panel with a touch handler over a full-screen catcher: the panel keeps its touches and
// reports only the ends and moves that happen inside it.
TEST_F(UihelperTest, TouchHandlerSwallowsAndReportsInsideEventsOnly) {
    auto below = Layer::create();
    scene->addChild(below);
    int belowTouches = 0;
    // With a single callback only the beginning of a touch is reported, so one tap raises the
    // counter by one.
    ui::setTouchHandler(*below, [&](const ui::TouchHandlerEvent&) { ++belowTouches; });
    auto panel = Sprite::create("img/a.png");  // 40 x 30 around (200, 200)
    panel->setPosition(200, 200);
    // The higher order puts the panel in front, so it is offered the touch before the layer.
    scene->addChild(panel, 1);
    std::vector<std::string> events;
    auto record = [&](const ui::TouchHandlerEvent& e) { events.push_back(e.name); };
    // The same recorder is given for all the kinds of event, so the list shows their order as
    // well.
    ui::setTouchHandler(*panel, record, record, record);

    using P = TouchEvent::Phase;
    testsupport::tap({200, 200});
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"}));

    events.clear();
    // The panel covers x 180 to 220 and y 185 to 215. The move to 210 is inside and is reported,
    // while the move and the end at 300 are outside and are not.
    testsupport::touchAt(P::Began, {200, 200});  // moves inside, then out; ends outside
    testsupport::touchAt(P::Moved, {210, 200});
    testsupport::touchAt(P::Moved, {300, 200});
    testsupport::touchAt(P::Ended, {300, 200});
    EXPECT_EQ(events, (std::vector<std::string>{"began", "moved"}));

    events.clear();
    testsupport::touchAt(P::Began, {195, 195});
    testsupport::touchAt(P::Cancelled, {205, 205});
    EXPECT_EQ(events, (std::vector<std::string>{"began", "cancelled"}));

    EXPECT_EQ(belowTouches, 0);  // the panel swallowed all of them
    // This point misses the panel, so the layer gets the touch. It shows that the earlier count of
    // 0 came from the panel and not from a layer that hears nothing.
    testsupport::tap({600, 400});
    EXPECT_EQ(belowTouches, 1);
}

}  // namespace
