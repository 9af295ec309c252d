/*
 * Runs updates from an installed version against a test server and checks which version is in use
 * afterwards, both on disk and through the game's file lookup. A successful update makes the new
 * index current and puts the new folder first in the search path; a failed or interrupted one
 * leaves the old version in use and keeps the finished files, so the next start fetches only the
 * rest. Tests publish a version, set faults on single files, run the update and often call
 * restart() to repeat it on the same disk content. The server's request counts prove what was
 * fetched again, which is why restart() clears them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "UpdaterFixture.h"

namespace {

using namespace loadertest;

// Version 2 is installed and current; version 3 is offered.
class LoaderIntegrityTest : public UpdaterFixture {
public:
    // The bytes of the current index are kept, so that tests can later prove that a failed update
    // did not touch them.
    LoaderIntegrityTest() {
        install(kPackaged, 1);
        installCurrent({{"res/b.txt", "b of 2"}}, 2);
        previousIndex = scratch::readBytes(work() + "resindex.txt.curr");
    }

    // The index at the end makes the content of each file differ, so mixed-up downloads would be
    // noticed. It also adds to the size: with size 2000, f0.bin has 2001 bytes and f10.bin has
    // 2002.
    static Files manyFiles(int count, std::size_t size, char fill) {
        Files files;
        for (int i = 0; i < count; ++i) files["res/f" + std::to_string(i) + ".bin"] = std::string(size, fill) + std::to_string(i);
        return files;
    }

    // A fresh start of the app, with the same files on disk.
    void restart() {
        // The updater goes first, while the loader it uses still stands. Resetting the file system
        // forgets its folders, so the writable path and the package folder are set again. Faults
        // and recorded events are not cleared here; tests that need that do it themselves.
        updaterApp.reset();
        loader::reset();
        tq::HTTP::reset();
        files().reset();
        files().setWritablePathOverride(folder.path());
        files().addSearchPath(packageDir());
        server.clearCounts();
    }

    // Nothing of version 3 is in use: the index, the search path and the bytes the game reads
    // are version 2's.
    void expectPreviousVersion() {
        EXPECT_EQ(scratch::readBytes(work() + "resindex.txt.curr"), previousIndex);
        // The front folder is searched first, so res/b.txt comes from version 2. That version has
        // no res/a.txt, so the lookup falls through to the package.
        EXPECT_EQ(files().searchPaths().front(), work() + "2/");
        EXPECT_EQ(gameReads("res/b.txt"), "b of 2");
        EXPECT_EQ(gameReads("res/a.txt"), "packaged a");
    }

    static inline const Files kPackaged = {{"res/a.txt", "packaged a"}, {"res/b.txt", "packaged b"}};
    std::string previousIndex;
};

TEST_F(LoaderIntegrityTest, NoMoreThanFourFilesAreInFlightAtTheServer) {
    Files offered = manyFiles(16, 2000, 'p');
    offered["res/b.txt"] = "b of 3";
    server.publish(3, offered);
    // The delay of 20 ms keeps transfers open long enough to overlap; without it the peak could
    // stay at one and prove nothing.
    for (const auto& [path, bytes] : offered) server.setFault(path, {.delaySeconds = 0.02});
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(outcome(), "success: updateSuccess");
    EXPECT_LE(server.peakTransfers(), loader::MAX_DOWNLOADS);
    EXPECT_GE(server.peakTransfers(), 2) << "downloads do run side by side";
    EXPECT_EQ(server.fileRequests(), offered.size());
    EXPECT_EQ(gameReads("res/b.txt"), "b of 3");
    EXPECT_FALSE(loader_file::exists(work() + "2/")) << "the old folder is gone";
    EXPECT_EQ(files().searchPaths().front(), work() + "3/");
    const std::vector<int> seen = progress();
    // The comparison starts at the second value, so the first reported value may be higher than
    // the one after it.
    EXPECT_TRUE(std::is_sorted(seen.begin() + 1, seen.end())) << "the bar never goes back";
}

TEST_F(LoaderIntegrityTest, TheFirstDownloadsStartWithTheFilePhaseNotATickLater) {
    // Nine files are more than the limit, so a full set of downloads can be in flight at the
    // start.
    server.publish(3, manyFiles(9, 1000, 'q'));
    makeUpdater();
    loader::init();
    loader::update(handler());
    std::optional<std::size_t> inFlightAtStart;
    // The last callable runs on each turn of the pump and stores the count only on the first turn
    // that sees the file phase. If the downloads waited for a tick, that turn would find fewer
    // than the limit.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return ended(); }, [&] {
        const auto seen = states();
        if (!inFlightAtStart && std::find(seen.begin(), seen.end(), "downFiles") != seen.end())
            inFlightAtStart = tq::HTTP::client().activeCount();
    }));
    EXPECT_EQ(outcome(), "success: updateSuccess");
    EXPECT_EQ(inFlightAtStart, std::size_t(loader::MAX_DOWNLOADS));
}

// The 0.1 s tick is no pace: a finished or failed file makes room for the next one at once and
// the last one ends the file phase, so many small files are not held to four per tick.
TEST_F(LoaderIntegrityTest, EachEndedDownloadStartsTheNextAndTheLastEndsThePhaseWithoutATick) {
    struct Case {
        const char* name;
        bool oneFails;
        const char* outcome;
        std::int64_t version;  // above the one the case before made current
        char fill;
    };
    // The first case makes version 3 current, so the second has to offer version 4. The fill
    // letter changes too, so that the files differ from those already installed and all eleven are
    // requested again.
    for (const Case& c : {Case{"all arrive", false, "success: updateSuccess", 3, 'r'},
                          Case{"one is an error page", true, "fail: errorUnknown", 4, 's'}}) {
        SCOPED_TRACE(c.name);
        restart();
        server.publish(c.version, manyFiles(11, 1000, c.fill));
        server.clearFaults();
        if (c.oneFails) server.setFault("res/f0.bin", {.notFound = true});
        makeUpdater();
        // The events of the case before would otherwise make ended() true at once.
        events.clear();
        loader::init();
        loader::update(handler());
        // Transfers are served, but the clock and with it the tick never move.
        const double frozen = clock.now();
        // The limit is in real time, because the test clock stands still and could not end the
        // loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended() && std::chrono::steady_clock::now() < deadline) {
            // Only the transfers are served here. Whatever starts the next download has to happen
            // inside the handling of the one that ended.
            tq::HTTP::client().poll();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(outcome(), c.outcome);
        EXPECT_EQ(clock.now(), frozen);
        EXPECT_EQ(server.fileRequests(), 11u) << "a failed file does not stop the others";
        EXPECT_LE(server.peakTransfers(), loader::MAX_DOWNLOADS);
    }
}

TEST_F(LoaderIntegrityTest, AFileThatFailsLeavesThePreviousVersionAndOnlyThatFileIsFetchedNextStart) {
    struct Case {
        const char* name;
        test_support::UpdateFileFault fault;
    };
    const Case cases[] = {
        {"wrong bytes", {.corrupt = true}},
        {"cut after the headers", {.cut = true}},
        {"an error page", {.notFound = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Removes what an earlier case may have left of version 3, so that its kept files do not
        // spare this case a download.
        loader_file::rmdir(work() + "3/");
        // The first file equals the packaged one, the second replaces the one of version 2, and
        // the third is new, so it cannot be read until the update succeeds.
        const Files offered = {{"res/a.txt", "packaged a"}, {"res/b.txt", "b of 3"}, {"res/c.txt", "c of 3"}};
        server.publish(3, offered);
        server.clearFaults();
        server.setFault("res/c.txt", c.fault);
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(outcome(), "fail: errorUnknown");
        expectPreviousVersion();
        EXPECT_EQ(gameReads("res/c.txt"), "<none>");
        // Only the error page is checked for leaving no file; for the other two faults the test
        // requires just that the game cannot read one.
        if (c.fault.notFound) {
            EXPECT_FALSE(loader_file::exists(work() + "3/res/c.txt")) << "an error page is no file";
        }

        restart();
        server.clearFaults();
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(outcome(), "success: updateSuccess");
        // The second start asks for the failed file once and takes the finished one from the
        // folder the failed update left.
        EXPECT_EQ(server.requestsFor("res/c.txt"), 1u);
        EXPECT_EQ(server.requestsFor("res/b.txt"), 0u) << "the finished file was kept";
        EXPECT_EQ(gameReads("res/c.txt"), "c of 3");
        EXPECT_EQ(gameReads("res/b.txt"), "b of 3");

        // Back to version 2 being current for the next case.
        restart();
        loader_file::rmdir(work() + "3/");
        // The successful update removed the folder of version 2, so it has to be installed again
        // and not just made current.
        installCurrent({{"res/b.txt", "b of 2"}}, 2);
    }
}

TEST_F(LoaderIntegrityTest, TheMinuteEndsTheDownloadsKeepsWhatArrivedAndLateRepliesChangeNothing) {
    Files offered = manyFiles(6, 700 * 1024, 's');  // each may take more than a minute
    offered["res/b.txt"] = "b of 3";
    server.publish(3, offered);
    // Two of the seven files are held back by the server and cannot finish, so only the time limit
    // can end this update.
    server.setFault("res/f4.bin", {.held = true});
    server.setFault("res/f5.bin", {.held = true});
    ASSERT_TRUE(runUpdate(30));
    EXPECT_EQ(outcome(), "fail: errorUnknown");
    EXPECT_GE(clock.now(), 60.0);
    expectPreviousVersion();
    // Released only after the update has ended, followed by two seconds of clock time, so that a
    // late reply would have the chance to write its file.
    server.releaseHeld();
    test_support::pumpFor(clock, 2);
    EXPECT_FALSE(loader_file::exists(work() + "3/res/f4.bin")) << "cancelled at the end, never written later";

    restart();
    server.clearFaults();
    ASSERT_TRUE(runUpdate(30));
    EXPECT_EQ(outcome(), "success: updateSuccess");
    EXPECT_EQ(server.fileRequests(), 2u) << "only the two that had not arrived";
    EXPECT_EQ(gameReads("res/f5.bin"), offered["res/f5.bin"]);
}

TEST_F(LoaderIntegrityTest, AnUpdaterGoneInTheMiddleResumesAtTheNextStart) {
    Files offered = manyFiles(8, 1000, 'r');
    server.publish(3, offered);
    server.setFault("res/f7.bin", {.held = true});
    makeUpdater();
    loader::init();
    loader::update(handler());
    // This shows only that the server has seen eight requests, not that the replies are on disk,
    // so a second wait for the files follows.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return server.fileRequests() == offered.size(); }));
    // Every file but the held one has arrived before the updater goes.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] {
        for (int i = 0; i < 7; ++i)
            if (!loader_file::exists(work() + "3/res/f" + std::to_string(i) + ".bin")) return false;
        return true;
    }));
    restart();  // the loading scene leaves: clean() cuts everything off
    // The held reply is let go after the restart, when no part of the old update may still write
    // its file.
    server.releaseHeld();
    test_support::pumpFor(clock, 1);
    EXPECT_FALSE(loader_file::exists(work() + "3/res/f7.bin"));
    EXPECT_EQ(scratch::readBytes(work() + "resindex.txt.curr"), previousIndex);

    server.clearFaults();
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(outcome(), "success: updateSuccess");
    // Seven of the eight files were complete, so one request is enough to finish the update.
    EXPECT_EQ(server.fileRequests(), 1u);
    EXPECT_EQ(server.requestsFor("res/f7.bin"), 1u);
}

TEST_F(LoaderIntegrityTest, AnIndexThatCannotBeMadeCurrentFailsTheUpdateAndKeepsTheOldFolder) {
    server.publish(3, {{"res/b.txt", "b of 3"}});
    // The hook refuses writes to the current index and lets others through, so the download itself
    // succeeds and just the final switch to the new version fails.
    files().setWriteFaultHook([](const std::string& path) { return path.find("resindex.txt.curr") == std::string::npos; });
    ASSERT_TRUE(runUpdate());
    // Taken off before the restart, or the next start would fail at the same step.
    files().setWriteFaultHook({});
    EXPECT_EQ(outcome(), "fail: errorUnknown");
    expectPreviousVersion();
    EXPECT_TRUE(loader_file::exists(work() + "2/"));
    EXPECT_EQ(scratch::readBytes(work() + "3/res/b.txt"), "b of 3") << "kept for the next start";

    restart();
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(outcome(), "success: updateSuccess");
    // The files are already in the new folder, so this start has only the switch of the index left
    // to do.
    EXPECT_EQ(server.fileRequests(), 0u);
    EXPECT_EQ(gameReads("res/b.txt"), "b of 3");
}

}  // namespace
