/*
 * Checks how a login's name and password are kept in an encrypted file, which credentials a login
 * sends, what its reply callback records, and how small settings survive a restart. The code under
 * test works through process-wide state such as `game`, `Net` and the device, so the fixtures put
 * that state back around each test and keep files in a scratch folder. A login either takes the
 * caller's credentials or reads the stored pair, leaves them in `Net` with a callback, and the
 * callback updates `game` and posts a record. The login and settings fixtures build on the account
 * fixture, so they use the same folder and cleanup.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <engine/FileUtils.h>
#include <engine/Device.h>
#include <engine/Log.h>
#include <engine/NativeHost.h>

#include "const.h"
#include "config.h"
#include "engine/ScratchFolder.h"
#include "HttpUtils.h"
#include "Http_url_config.h"
#include "game.h"
#include "libs/GameState.h"
#include "net/Net.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Account.h"
#include "utils/Login.h"
#include "utils/UserSettings.h"

namespace {

using engine::FileUtils;
using nlohmann::json;

// The constructor body moves the writable path into the scratch folder, and the destructor undoes
// the globals that the tests change. Members die after the destructor body has run, so `folder`
// and `log` still exist during the resets.
class AccountStoreTest : public testsupport::EngineTest {
protected:
    AccountStoreTest() {
        FileUtils::shared().setWritablePathOverride(folder.path());
        resetGame();
        // The logger keeps a pointer to `log`, so the destructor has to detach it before the
        // string is destroyed.
        engine::log::setCapture(&log);
    }
    ~AccountStoreTest() override {
        engine::log::setCapture(nullptr);
        engine::Device::shared().reset();
        Net.reset();
        resetGame();
        resetConfig();
        FileUtils::shared().reset();
    }

    // Holds for the default setup only: version type "n" and Android's external storage each
    // select another file.
    std::string storePath() const { return folder / "account.txt"; }
    // What the file holds, decrypted as the client opens it.
    json stored() const { return GameState(storePath(), GameState::storeSecret()).getAll(); }

    scratch::ScratchFolder folder;
    std::string log;
};

TEST_F(AccountStoreTest, RoundTripsThroughTheEncryptedFileWithoutThePasswordInClear) {
    ASSERT_TRUE(utils::setAccount("alice", "s3cretPass"));

    const std::string bytes = scratch::readBytes(storePath());
    // Searching backwards from position 0 can match only at the very start, so 0 means "is a
    // prefix" and anything else means it is not.
    EXPECT_EQ(bytes.rfind(SECRET_SIGN(), 0), 0u) << "the file starts with the marker";
    EXPECT_EQ(bytes.find("s3cretPass"), std::string::npos);
    EXPECT_EQ(bytes.find("alice"), std::string::npos);
    // No `thirdId` key is written when the run has no channel id. Reading the missing key then
    // gives 0, as checked below.
    EXPECT_EQ(stored(), (json{{"player", {{"name", "alice"}, {"pwd", "s3cretPass"}}}}));

    std::optional<utils::Account> account = utils::getAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, "alice");
    EXPECT_EQ(account->pwd, "s3cretPass");
    EXPECT_EQ(account->thirdId, 0);

    // Read afresh at every call: a file changed behind the store's back is what counts.
    ASSERT_TRUE(utils::setAccount("bob", "other1"));
    EXPECT_EQ(utils::getAccount()->name, "bob");
    // The capture has been running since the fixture was built, so this covers the writes and the
    // reads of both passwords.
    EXPECT_EQ(log.find("s3cretPass"), std::string::npos);
    EXPECT_EQ(log.find("other1"), std::string::npos);
}

TEST_F(AccountStoreTest, GuestPasswordIsStoredAsItsMarkAndAnEmptyNameIsNoAccount) {
    // An empty password is not stored as empty text: the file holds "846", and reading turns that
    // back into "". Code that opens the file directly sees the mark, not the empty password.
    ASSERT_TRUE(utils::setAccount("guest7", ""));
    EXPECT_EQ(stored()["player"]["pwd"], "846");
    ASSERT_TRUE(utils::getAccount());
    EXPECT_EQ(utils::getAccount()->pwd, "");

    // The write itself succeeds and replaces the guest. It is the read that treats an empty name
    // as no account.
    ASSERT_TRUE(utils::setAccount("", ""));
    EXPECT_EQ(stored()["player"]["name"], "");
    EXPECT_FALSE(utils::getAccount());
}

TEST_F(AccountStoreTest, OlderFlatKeysAreReadAndKeptWhileTheNextWriteEncryptsTheFile) {
    // This text lacks the marker, so the reader has to accept plain JSON as well. The dots are
    // part of the key names rather than nesting, and a fractional id is rounded to the nearest
    // whole number: 12.6 gives 13.
    scratch::writeBytes(storePath(), R"({"player.name":"old","player.pwd":"oldpw1","player.thirdId":12.6})");
    std::optional<utils::Account> account = utils::getAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, "old");
    EXPECT_EQ(account->pwd, "oldpw1");
    EXPECT_EQ(account->thirdId, 13);

    ASSERT_TRUE(utils::setAccount("new", "newpw1"));
    // The old password is still in the data, because a write merges into the existing keys, but it
    // can no longer be read from the raw bytes.
    EXPECT_EQ(scratch::readBytes(storePath()).find("oldpw1"), std::string::npos);
    const json all = stored();
    EXPECT_EQ(all["player.name"], "old");
    EXPECT_EQ(all["player"]["name"], "new");
    EXPECT_EQ(utils::getAccount()->name, "new") << "\"player\" wins over the flat keys";
}

TEST_F(AccountStoreTest, AFileThatDoesNotDecryptReadsAsNoAccountAndIsReplacedByTheNextWrite) {
    // With the marker in front, the content is taken as encrypted and decryption fails. That must
    // not block later writes, or a damaged file would lock the player out of saving an account.
    scratch::writeBytes(storePath(), SECRET_SIGN() + "not a cipher text at all");
    EXPECT_FALSE(utils::getAccount());
    ASSERT_TRUE(utils::setAccount("carol", "pw4567"));
    EXPECT_EQ(utils::getAccount()->name, "carol");
}

TEST_F(AccountStoreTest, ChannelIdOfTheRunIsStoredWithTheAccount) {
    // The id is not a parameter of `setAccount`; it is picked up from `game` at the time of the
    // write.
    game.checkThirdId = 889;
    ASSERT_TRUE(utils::setAccount("dave", "pw"));
    EXPECT_EQ(stored()["player"]["thirdId"], 889);
    EXPECT_EQ(utils::getAccount()->thirdId, 889);
}

TEST_F(AccountStoreTest, ExternalLoginModeNeitherWritesNorReadsTheFile) {
    // Saved in the normal mode first, so a read that wrongly went to the file would return "alice"
    // instead of the channel user.
    ASSERT_TRUE(utils::setAccount("alice", "s3cretPass"));
    const std::string before = scratch::readBytes(storePath());
    game.LoginThird = "t";
    game.thirdName = "channel-user";
    game.thirdId = "4521";

    // Skipping the write still counts as success, so callers cannot tell from the result whether
    // the file changed.
    EXPECT_TRUE(utils::setAccount("mallory", "pw9999"));
    EXPECT_EQ(scratch::readBytes(storePath()), before);
    std::optional<utils::Account> account = utils::getAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, "channel-user");
    EXPECT_EQ(account->pwd, "");
    // The id is text in `game` and becomes a number in the account: "4521" gives 4521.
    EXPECT_EQ(account->thirdId, 4521);
}

TEST_F(AccountStoreTest, DevelopmentEnvironmentAndExternalFolderChooseTheFile) {
    game.VerType = "n";
    ASSERT_TRUE(utils::setAccount("dev", "devpw1"));
    EXPECT_TRUE(FileUtils::shared().exists(folder / "naccount.txt"));
    EXPECT_FALSE(FileUtils::shared().exists(storePath()));

    // On Android the store lives in the external storage, so it outlives a reinstall.
    game.VerType = "w";
    engine::DesktopNativeHost host(director.scheduler(), engine::Device::shared());
    // `game` holds a bare pointer to this local host, which is why it is cleared at the end of the
    // test, before the host goes out of scope.
    game.nativeHost = &host;
    engine::Device::shared().setPlatform("android");
    host.script("common/Bridge", "getExternalStorageDirectory", {true, folder / "sdcard"});
    ASSERT_TRUE(utils::setAccount("prod", "prodpw"));
    EXPECT_TRUE(FileUtils::shared().exists(folder / "sdcard/tirnel/account.txt")) << "the folder is made when missing";
    EXPECT_EQ(utils::getAccount()->name, "prod");

    // The path is worked out again at each call, so a bridge that now reports failure changes the
    // result at once.
    host.script("common/Bridge", "getExternalStorageDirectory", {false, nullptr});
    EXPECT_EQ(utils::accountStorePath(), storePath()) << "no external storage: the writable folder";
    game.nativeHost = nullptr;
}

TEST_F(AccountStoreTest, AccountBindingNeedsAStoredPassword) {
    struct Case {
        std::optional<std::pair<std::string, std::string>> account;
        bool bound;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {std::pair{"guest", ""}, false},
        {std::pair{"phone", "bind"}, true},
        {std::pair{"alice", "pw1234"}, true},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, so an account left by the previous case cannot decide
        // the result.
        FileUtils::shared().removeFile(storePath());
        if (c.account) utils::setAccount(c.account->first, c.account->second);
        EXPECT_EQ(utils::accountBinding(), c.bound) << (c.account ? c.account->first : "no account");
    }
}

// The login entry without a server: the send is dropped, what it asked for stays in `Net`.
class LoginEntryTest : public AccountStoreTest {
protected:
    // The hook replaces the real post of the login record and only notes the name. It captures
    // `this`, so the destructor removes it before `posted` is gone.
    LoginEntryTest() {
        Net.reset();
        Net.create();
        utils::setHttpLogin([this](const std::string& name) { posted.push_back(name); });
    }
    ~LoginEntryTest() override {
        utils::setHttpLogin(nullptr);
        resetHttpUrls();
        tq::HTTP::reset();  // closes the client's connections before the server stops
    }

    std::vector<std::string> posted;
    test_support::TestHttpServer http;
};

TEST_F(LoginEntryTest, MissingCredentialsAreBothTakenFromTheStore) {
    utils::setAccount("alice", "s3cretPass");
    struct Case {
        std::optional<std::string> name, password;
        std::string sentName, sentPassword;
    };
    // The stored pair is used as a whole as soon as either value is missing, so a typed name is
    // never sent with someone else's stored password. An empty string counts as given: "" and ""
    // go out unchanged although "alice" is stored.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "alice", "s3cretPass"},
        {"typed", std::nullopt, "alice", "s3cretPass"},
        {std::nullopt, "typedpw", "alice", "s3cretPass"},
        {"typed", "typedpw", "typed", "typedpw"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        utils::login(c.name, c.password);
        EXPECT_EQ(Net.loginAccount, c.sentName);
        EXPECT_EQ(Net.loginPwd, c.sentPassword);
        EXPECT_TRUE(Net.callBack);
    }

    FileUtils::shared().removeFile(storePath());
    utils::login();
    EXPECT_EQ(Net.loginAccount, "") << "nothing stored: a guest login";
    EXPECT_EQ(Net.loginPwd, "");
}

TEST_F(LoginEntryTest, ReplyCallbackRecordsTheAccountOnlyWhenAcceptedAndAlwaysClearsTheElsewhereMark) {
    struct Case {
        int result;
        std::string account;
        std::vector<std::string> posted;
    };
    // Result 0 is a refusal and leaves "before" in place with nothing posted. Results 1 and 2 both
    // count as accepted.
    const Case cases[] = {{0, "before", {}}, {1, "alice", {"alice"}}, {2, "alice", {"alice"}}};
    for (const Case& c : cases) {
        game.account = "before";
        posted.clear();
        // Set again in every round, because the callback removes the key and a later round would
        // otherwise pass without testing anything.
        utils::userDefault().set("setting.loginOtherPlace", true);
        utils::login("alice", "s3cretPass");
        ASSERT_TRUE(Net.callBack);
        Net.callBack(c.result);
        EXPECT_EQ(game.account, c.account) << "result " << c.result;
        EXPECT_EQ(posted, c.posted) << "result " << c.result;
        EXPECT_FALSE(utils::userDefault().has("setting.loginOtherPlace")) << "result " << c.result;
    }
}

TEST_F(LoginEntryTest, AcceptedLoginPostsTheSignedLoginRecord) {
    http.route("POST", "/login", test_support::TestHttpReply{});
    HTTP_URL_CONFIG["LOGIN_URL"] = http.url("/login");
    // Null drops the fixture's hook and brings back the real HTTP post; with the hook in place no
    // request would reach the server.
    utils::setHttpLogin(nullptr);

    utils::login("alice", "s3cretPass");
    Net.callBack(1);
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return http.requestCount() == 1; }));
    const auto fields = http.requests()[0].formFields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].first, "params");
    json params = json::parse(fields[0].second);
    EXPECT_EQ(params["user_name"], "alice");
    const std::string sign = params["sign"];
    // The signature is computed over the record without its own `sign` field, so that field has to
    // go before the value is recomputed.
    params.erase("sign");
    EXPECT_EQ(sign, utils::genSig(params));
    EXPECT_EQ(fields[0].second.find("s3cretPass"), std::string::npos) << "the record carries no password";
}

// Adds nothing to the base; it only gives the settings tests their own suite name.
class UserSettingsTest : public AccountStoreTest {};

TEST_F(UserSettingsTest, FreshInstallHasTheDefaultsAndAStoredFalseStays) {
    EXPECT_EQ(utils::getAllSettings(),
              (json{{"enableEffect", true}, {"enableBgMusic", true}, {"enableLoginBroadcast", true}, {"tuoguanIndex", 2}}));
    EXPECT_EQ(game.setting, utils::getAllSettings());

    // The default for this key is true, so a lookup that mistook a stored false for a missing
    // value would switch the music back on.
    ASSERT_TRUE(utils::setSetting("enableBgMusic", false));
    ASSERT_TRUE(utils::setSetting("vibrat", true));
    EXPECT_EQ(game.setting["enableBgMusic"], false);
    EXPECT_EQ(utils::userDefault().get("setting.enableBgMusic"), false);

    // The next start reads the same from the file.
    resetGame();
    // Defaults fill in only the keys that were never stored: `enableEffect` comes back true
    // without having been written, while the two stored values win.
    const json settings = utils::getAllSettings();
    EXPECT_EQ(settings["enableBgMusic"], false);
    EXPECT_EQ(settings["vibrat"], true);
    EXPECT_EQ(settings["enableEffect"], true);
}

TEST_F(UserSettingsTest, SmallStoredValuesAndTheVersionText) {
    EXPECT_EQ(utils::getNoticeTs(), 0);
    // Fractions are rounded to the nearest whole number, so .6 moves the value up by one.
    utils::userDefault().set("notice.ts", 1700000000.6);
    EXPECT_EQ(utils::getNoticeTs(), 1700000001);

    EXPECT_EQ(utils::getExtensionCode(), 0);
    // The setter takes its value from `game.isFillIncode`. Zeroing the field afterwards proves
    // that the getter reads the stored 1 and also writes it back into `game`.
    game.isFillIncode = 1;
    utils::setExtensionCode();
    game.isFillIncode = 0;
    EXPECT_EQ(utils::getExtensionCode(), 1);
    EXPECT_EQ(game.isFillIncode, 1);

    VERSION_HOST = "2.2";
    GAME_CHANNEL_ID = 4;
    game.VerType = "w";
    EXPECT_EQ(utils::getFullVersionDesc(), "2.2_4_1_w");
}

}  // namespace
