// The layering of src/ as a test: below the screens nothing includes a screen or the app, and
// no two modules include each other, directly or round a longer loop. A module is a header
// and its source, named by the path without extension ("hall/LayerShop"); module X depends on
// Y when X.h or X.cpp includes Y.h.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/BuildPaths.h"

namespace {

namespace fs = std::filesystem;

// The screen folders; everything that is neither a screen nor the app lies below them.
const std::vector<std::string> kScreenFolders{
    "hall", "table", "hundredTable", "dialog", "user", "pay", "privateTable",
    "entertainment", "login", "broadcast", "startupdate", "update", "components"};
// The app, above the screens: it makes the scenes and fills in the hooks.
const std::set<std::string> kAppModules{"MyApp", "init", "main_entry", "main"};

struct KnownCircle {
    const char* reason;
    std::set<std::string> modules;  // a circle found must lie within these
};

// Circles that stay, each with why: one object or one screen split across files, whose parts
// work on the whole.
const std::vector<KnownCircle> kKnownCircles{
    {"the connection is one object built from its feature classes: NetConnection derives from "
     "every NetXxx, and each feature's handlers reach the connection through the one `Net`, as the "
     "protocol's handler tables are the connection's own",
     {"net/Net", "net/FeatureHelpers", "net/NET_BANKERROOM_CONFIG", "net/NetBank", "net/NetBankerroom",
      "net/NetChat", "net/NetFriend", "net/NetGift", "net/NetHall", "net/NetLogin", "net/NetMail", "net/NetNotice",
      "net/NetPrivate", "net/NetPullba", "net/NetRoom", "net/NetTable", "net/NetTask", "net/NetUserDetail"}},
    {"the maker's ui helper builds its button and slider from descriptions, and they use its "
     "builders (grey sprites, directions, progress timers)",
     {"tq_framework/TQPushButton", "tq_framework/TQSlider", "tq_framework/uihelper"}},
    {"the card table is one screen split across files: each part (cards, chips, seats, turn, "
     "chrome, ...) draws on the many nodes and fields of LayerTable and LayerTable builds the parts, "
     "so a narrower view would be the whole layer again",
     {"table/LayerComparePlay", "table/LayerPayAnim", "table/LayerTable", "table/TableCards", "table/TableChat",
      "table/TableChatBubbles", "table/TableChips", "table/TableChrome", "table/TableControl", "table/TableOperate",
      "table/TableReady", "table/TableSeats", "table/TableTreasure", "table/TableTurn"}},
    {"the hundred-player table is one screen split across files: the round, the seats and the panels "
     "work on the layer's nodes and records, and the layer builds them",
     {"hundredTable/HundredRound", "hundredTable/HundredSeats", "hundredTable/LayerHundredPanels",
      "hundredTable/LayerHundredTable"}},
};

// ---- the module graph --------------------------------------------------------------------

using Tree = std::map<std::string, std::string>;  // path under the root -> text
using Include = std::pair<std::string, std::string>;  // file -> included file, both under the root

Tree readTree(const fs::path& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        tree[fs::relative(entry.path(), root).generic_string()] = text.str();
    }
    return tree;
}

std::string moduleOf(const std::string& path) { return fs::path(path).replace_extension().generic_string(); }

// Quoted includes that name a file of the tree: beside the including file first, then from the root.
std::vector<Include> includesOf(const Tree& tree) {
    static const std::regex kInclude(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::vector<Include> found;
    for (const auto& [path, text] : tree) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, kInclude)) continue;
            const std::string named = m[1];
            const std::string beside = (fs::path(path).parent_path() / named).lexically_normal().generic_string();
            if (tree.count(beside))
                found.emplace_back(path, beside);
            else if (tree.count(named))
                found.emplace_back(path, named);
        }
    }
    return found;
}

bool isScreen(const std::string& module) {
    return std::any_of(kScreenFolders.begin(), kScreenFolders.end(),
                       [&](const std::string& folder) { return module.rfind(folder + "/", 0) == 0; });
}
bool isApp(const std::string& module) { return kAppModules.count(module) > 0; }

// Every include from below the screens of a screen or the app.
std::vector<std::string> upwardIncludes(const std::vector<Include>& includes) {
    std::vector<std::string> problems;
    for (const auto& [from, to] : includes) {
        const std::string source = moduleOf(from), target = moduleOf(to);
        if (isScreen(source) || isApp(source) || source == target) continue;
        if (!(isScreen(target) || isApp(target))) continue;
        problems.push_back(from + " includes " + to + ", which lies above it");
    }
    return problems;
}

// The module graph's strongly connected parts of more than one module (Tarjan), each sorted.
std::vector<std::vector<std::string>> circlesOf(const std::vector<Include>& includes) {
    std::map<std::string, std::set<std::string>> edges;
    for (const auto& [from, to] : includes) {
        const std::string source = moduleOf(from), target = moduleOf(to);
        edges[target];
        if (source != target) edges[source].insert(target);
    }
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::vector<std::string>> circles;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        onStack.insert(v);
        for (const std::string& w : edges[v]) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v]) return;
        std::vector<std::string> part;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            part.push_back(w);
        } while (w != v);
        if (part.size() > 1) {
            std::sort(part.begin(), part.end());
            circles.push_back(std::move(part));
        }
    };
    for (const auto& entry : edges)
        if (!index.count(entry.first)) visit(entry.first);
    std::sort(circles.begin(), circles.end());
    return circles;
}

std::string joined(const std::vector<std::string>& modules) {
    std::string text;
    for (const auto& m : modules) text += (text.empty() ? "" : " ") + m;
    return text;
}

// Every circle that lies within no known one, and every known one that no circle is left in.
std::vector<std::string> circleProblems(const std::vector<std::vector<std::string>>& circles,
                                        const std::vector<KnownCircle>& known) {
    std::vector<std::string> problems;
    std::vector<bool> used(known.size(), false);
    for (const auto& circle : circles) {
        bool accepted = false;
        for (std::size_t i = 0; i < known.size(); ++i) {
            if (std::all_of(circle.begin(), circle.end(), [&](const std::string& m) { return known[i].modules.count(m); })) {
                used[i] = accepted = true;
                break;
            }
        }
        if (!accepted) problems.push_back("modules include each other round a circle: " + joined(circle));
    }
    for (std::size_t i = 0; i < known.size(); ++i)
        if (!used[i]) problems.push_back(std::string("the circle of ") + known[i].reason + " is gone: drop its entry");
    return problems;
}

std::string listed(const std::vector<std::string>& problems) {
    std::string text;
    for (const auto& p : problems) text += "  " + p + "\n";
    return text;
}

// ---- the source tree ---------------------------------------------------------------------

class IncludeRulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree_ = new Tree(readTree(fs::path(CLIENT_SOURCE_DIR) / "src"));
        includes_ = new std::vector<Include>(includesOf(*tree_));
    }
    static void TearDownTestSuite() {
        delete includes_;
        delete tree_;
    }
    static Tree* tree_;
    static std::vector<Include>* includes_;
};
Tree* IncludeRulesTest::tree_ = nullptr;
std::vector<Include>* IncludeRulesTest::includes_ = nullptr;

TEST_F(IncludeRulesTest, NothingBelowTheScreensIncludesAScreenOrTheApp) {
    ASSERT_GT(tree_->size(), 100u) << "src/ was not found under " << CLIENT_SOURCE_DIR;
    const auto problems = upwardIncludes(*includes_);
    EXPECT_TRUE(problems.empty()) << listed(problems);
}

TEST_F(IncludeRulesTest, NoModulesIncludeEachOtherButTheKnownCircles) {
    const auto problems = circleProblems(circlesOf(*includes_), kKnownCircles);
    EXPECT_TRUE(problems.empty()) << listed(problems);
}

// ---- the checks themselves, on small trees ------------------------------------------------

TEST(IncludeRulesCheck, FlagsEachIncludeThatReachesUp) {
    struct Case {
        const char* name;
        Tree tree;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"a handler includes a screen",
         {{"net/NetShop.cpp", "#include \"net/NetShop.h\"\n#include \"hall/LayerShop.h\"\n"},
          {"net/NetShop.h", ""},
          {"hall/LayerShop.h", ""}},
         {"net/NetShop.cpp includes hall/LayerShop.h, which lies above it"}},
        {"a header below includes the app",
         {{"utils/Quit.h", "  #  include \"MyApp.h\"\n"}, {"MyApp.h", ""}},
         {"utils/Quit.h includes MyApp.h, which lies above it"}},
        {"named beside the including file",
         {{"loader/loader.cpp", "#include \"../dialog/Dialog.h\"\n"}, {"dialog/Dialog.h", ""}},
         {"loader/loader.cpp includes dialog/Dialog.h, which lies above it"}},
        {"screens include what they like, lower modules what lies below",
         {{"hall/LayerHall.cpp", "#include \"table/SceneTable.h\"\n#include \"net/Net.h\"\n"},
          {"table/SceneTable.h", ""},
          {"net/Net.h", "#include \"utils/Format.h\"\n#include <hall/Nothing.h>\n// #include \"hall/LayerHall.h\"\n"},
          {"utils/Format.h", ""},
          {"hall/LayerHall.h", ""}},
         {}},
        {"a file beside wins over one of the same name at the root",
         {{"framework_extend/display.cpp", "#include \"init.h\"\n"}, {"framework_extend/init.h", ""}, {"init.h", ""}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(upwardIncludes(includesOf(c.tree)), c.expected);
    }
}

TEST(IncludeRulesCheck, FindsCirclesOfModulesNotOfFiles) {
    const Tree tree{
        // A header and its source are one module: no circle.
        {"hall/LayerShop.h", ""},
        {"hall/LayerShop.cpp", "#include \"hall/LayerShop.h\"\n#include \"hall/ShopMarketPage.h\"\n"},
        // Each side's source includes the other's header: a circle of two modules.
        {"hall/ShopMarketPage.h", ""},
        {"hall/ShopMarketPage.cpp", "#include \"hall/LayerShop.h\"\n"},
        // A loop of three, through headers and sources.
        {"user/A.h", "#include \"user/B.h\"\n"},
        {"user/B.cpp", "#include \"user/C.h\"\n"},
        {"user/B.h", ""},
        {"user/C.h", ""},
        {"user/C.cpp", "#include \"user/A.h\"\n"},
        // One way only: no circle.
        {"login/Top.cpp", "#include \"user/A.h\"\n"},
    };
    const auto circles = circlesOf(includesOf(tree));
    EXPECT_EQ(circles, (std::vector<std::vector<std::string>>{{"hall/LayerShop", "hall/ShopMarketPage"},
                                                              {"user/A", "user/B", "user/C"}}));

    const std::vector<KnownCircle> known{{"the shop and its page", {"hall/LayerShop", "hall/ShopMarketPage"}},
                                         {"a split screen", {"table/LayerTable", "table/TableCards"}}};
    EXPECT_EQ(circleProblems(circles, known),
              (std::vector<std::string>{"modules include each other round a circle: user/A user/B user/C",
                                        "the circle of a split screen is gone: drop its entry"}));
}

}  // namespace
