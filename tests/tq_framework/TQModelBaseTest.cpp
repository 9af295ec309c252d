/*
 * Checks a model that holds JSON properties and generates getters and setters for them from a
 * schema. A setter compares the new value with the held one and sends an event on the model's
 * dispatcher only when they differ. Accessors that already exist win over generated ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tq_framework/TQModelBase.h"

namespace {

using nlohmann::json;
using tq::TQModelBase;

constexpr const char* kChanged = "PLAYER_CHANGED";

// A model whose own getName wins over a generated one.
class Player : public TQModelBase {
public:
    explicit Player(const json& initial) : TQModelBase(initial) {
        // Defined in the constructor, so it is there before any accessors are generated. It reads
        // the properties on each call and therefore follows later sets.
        defineGetter("getName", [this] { return json("Mr. " + properties().value("name", std::string())); });
    }
};

struct TQModelBaseTest : ::testing::Test {
    TQModelBaseTest() {
        // Records only events named kChanged, so the setters have to be created with that name to
        // be seen here.
        model.dispatcher().addListener(kChanged, [this](const json& e) { events.push_back(e); });
    }
    TQModelBase model{{{"nickName", "ann"}, {"chips", 100}, {"tags", {{"vip", 1}}}}};
    std::vector<json> events;
};

TEST_F(TQModelBaseTest, GettersReadCopiesOfTheSchemaProperties) {
    model.createGetters({{"nickName", "string"}, {"tags", "table"}, {"level", "number"}});
    EXPECT_EQ(model.call("getNickName"), json("ann"));
    // A null value means that the getter exists but the property is unset; nullopt below means
    // that there is no getter.
    EXPECT_EQ(model.get("level"), json()) << "a property not set reads as null";
    EXPECT_EQ(model.get("chips"), std::nullopt) << "not in the schema: no getter";
    EXPECT_FALSE(model.set("nickName", "bob")) << "getters only";

    json tags = *model.get("tags");
    tags["vip"] = 9;
    EXPECT_EQ(model.properties()["tags"]["vip"], 1) << "the getter hands out a copy";
}

TEST_F(TQModelBaseTest, SettersDispatchOnlyRealChanges) {
    model.createSeaterAndGeater({{"nickName", ""}, {"chips", 0}, {"tags", json::object()}, {"level", 0}}, kChanged);
    struct Case {
        const char* property;
        json value;
        bool dispatches;
    };
    // The rows build on each other. The first also shows that the 0 given in the schema did not
    // replace the held 100, or setting 100 would send an event.
    const Case cases[] = {
        {"chips", 100, false},                // the current value
        {"chips", 250, true},
        {"tags", {{"vip", 1}}, false},        // an equal table
        {"tags", {{"vip", 2}}, true},
        {"level", nullptr, false},            // unset and null are the same
        {"level", 3, true},
    };
    for (const Case& c : cases) {
        // Has to be read before the set, which overwrites it; an unset property gives null.
        const json from = model.properties().value(c.property, json());
        events.clear();
        ASSERT_TRUE(model.set(c.property, c.value)) << c.property;
        EXPECT_EQ(model.get(c.property), c.value);
        if (c.dispatches) {
            ASSERT_EQ(events.size(), 1u) << c.property << " = " << c.value;
            // The outer parentheses keep the macro from splitting its arguments at the commas
            // inside the braces.
            EXPECT_EQ(events[0], (json{{"name", kChanged}, {"k", c.property}, {"v", c.value}, {"from", from}}));
        } else {
            EXPECT_TRUE(events.empty()) << c.property << " = " << c.value;
        }
    }
}

TEST_F(TQModelBaseTest, GeneratedAccessorsNeverReplaceExistingOnes) {
    Player player(json{{"name", "li"}});
    player.createSeaterAndGeater({{"name", ""}}, "FIRST");
    EXPECT_EQ(player.get("name"), json("Mr. li")) << "the model's own getter stays";

    std::vector<std::string> seen;
    for (const char* name : {"FIRST", "SECOND"})
        player.dispatcher().addListener(name, [&seen, name](const json&) { seen.push_back(name); });
    // The second call finds setName already defined, so its event name must not take effect.
    player.createSeaterAndGeater({{"name", ""}}, "SECOND");
    player.set("name", "wu");
    EXPECT_EQ(seen, std::vector<std::string>{"FIRST"}) << "the first setter stays";
    EXPECT_EQ(player.get("name"), json("Mr. wu"));
    EXPECT_TRUE(player.hasSetter("setName"));
}

}  // namespace
