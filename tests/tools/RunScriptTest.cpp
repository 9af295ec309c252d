// scripts/run as the README describes it: every option the README's table names is listed by
// --help and does what the table says, shown by the script's dry form.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "support/BuildPaths.h"

namespace {

const std::string kSource = CLIENT_SOURCE_DIR;

struct Output {
    // Stays -1 when popen fails, so a caller that asserts 0 fails too.
    int status = -1;
    std::string text;
};

// Runs scripts/run through a shell from the source folder and collects what it prints. `env` holds
// NAME=value settings and may be empty; both strings go in unquoted, so the shell splits them at
// spaces: "--data-dir /tmp/run-script-test" arrives as two arguments.
Output runScript(const std::string& env, const std::string& args) {
    std::string command = "cd '" + kSource + "' && env " + env + " scripts/run " + args + " 2>&1";
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.text.append(buffer.data(), n);
    // pclose gives the wait status, not the bare exit code: on Linux an exit code of 1 arrives as
    // 256. Zero still means a normal exit with code 0, which is what the tests compare.
    out.status = pclose(pipe);
    return out;
}

std::string readme() {
    std::ifstream in(kSource + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The options and settings named in the first cell of each row of the README's option table.
std::vector<std::string> readmeOptions() {
    std::vector<std::string> names;
    std::istringstream lines(readme());
    std::string line;
    bool inTable = false;
    // Captures the bare name after a backtick and drops the rest up to the closing one, so a cell
    // with `--data-dir DIR` would yield "--data-dir".
    const std::regex name("`([A-Z_]+|--[a-z-]+)[^`]*`");
    while (std::getline(lines, line)) {
        if (line.rfind("| option |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        // The first line that is not a table row ends the search. A separator row of dashes under
        // the heading passes through but has no backticked name, so it adds nothing.
        if (line.empty() || line[0] != '|') break;
        // Takes the text between the first two bars: in "| `A` | b |" the second bar is at 6, so
        // five characters from index 1 are kept.
        std::string firstCell = line.substr(1, line.find('|', 1) - 1);
        for (std::sregex_iterator it(firstCell.begin(), firstCell.end(), name), end; it != end; ++it)
            names.push_back((*it)[1]);
    }
    return names;
}

// How each option is run in its dry form, and what that must print.
struct DryForm {
    std::string env, args;
    std::vector<std::string> expected;
};

// Keyed by the names readmeOptions() returns; a README option without an entry here fails the test
// below. --dry-run has empty args because that test puts --dry-run in front of each form's own.
const std::map<std::string, DryForm>& dryForms() {
    static const std::map<std::string, DryForm> forms = {
        {"--login", {"", "--login --data-dir /tmp/run-script-test",
                     {"login first: seeds \"setting.loginOtherPlace\" in /tmp/run-script-test/userDefault.txt"}}},
        {"--as-android", {"", "--as-android", {"CLIENT_DEVICE_PLATFORM=android", "--update "}}},
        {"--force-update", {"", "--force-update", {"server: ", " --force-update"}}},
        {"--data-dir", {"", "--data-dir /tmp/run-script-test", {"src/client --data-dir /tmp/run-script-test"}}},
        {"--dry-run", {"", "", {"server: ", "client: "}}},
        {"GAME_HOST", {"GAME_HOST=127.0.0.9", "", {"--host 127.0.0.9", "CLIENT_DEV_GAME_HOST=127.0.0.9"}}},
        {"GAME_PORT", {"GAME_PORT=9099", "", {"--port 9099", "CLIENT_DEV_GAME_PORT=9099"}}},
        {"HTTP_HOST", {"HTTP_HOST=127.0.0.9", "",
                       {"--http-host 127.0.0.9", "CLIENT_HTTP_HOST_N=127.0.0.9",
                        "CLIENT_UPDATE_VERSION_URL=http://127.0.0.9:9104/version.txt"}}},
    };
    return forms;
}

TEST(RunScript, ReadmeOpensWithTheTwoCommands) {
    std::string text = readme();
    auto run = text.find("    scripts/setup && scripts/run\n");
    auto test = text.find("    scripts/setup && scripts/test\n");
    ASSERT_NE(run, std::string::npos);
    ASSERT_NE(test, std::string::npos);
    EXPECT_LT(run, test);
    EXPECT_LT(test, text.find("## What it does"));
}

TEST(RunScript, EveryOptionOfTheReadmeIsListedAndWorksAsWritten) {
    auto names = readmeOptions();
    ASSERT_GE(names.size(), 6u) << "the README's option table was not found";
    Output help = runScript("", "--help");
    ASSERT_EQ(help.status, 0) << help.text;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_NE(help.text.find(name), std::string::npos) << "--help does not list it:\n" << help.text;
        auto form = dryForms().find(name);
        ASSERT_NE(form, dryForms().end()) << "the README names an option this test cannot check";
        Output dry = runScript(form->second.env, "--dry-run " + form->second.args);
        ASSERT_EQ(dry.status, 0) << dry.text;
        for (const auto& expected : form->second.expected)
            EXPECT_NE(dry.text.find(expected), std::string::npos) << "missing \"" << expected << "\" in:\n" << dry.text;
    }
}

TEST(RunScript, DryRunStartsNothing) {
    // A dry run with a build folder that does not exist would otherwise build one.
    Output dry = runScript("BUILD_DIR=/nonexistent/run-script-test", "--dry-run --as-android");
    ASSERT_EQ(dry.status, 0) << dry.text;
    EXPECT_EQ(dry.text.find("ninja"), std::string::npos) << dry.text;
    // The server's path under the absent folder is still printed, so the dry run names the command
    // without needing the program to exist.
    EXPECT_NE(dry.text.find("/nonexistent/run-script-test/tools/devserver/devserver"), std::string::npos) << dry.text;
}

}  // namespace
