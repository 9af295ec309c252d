/*
 * Serves the operator's HTTP endpoints on three test servers from one shared State. install
 * registers plain routes plus one IndexTable for each of the content and services servers, which
 * picks a handler by method, "m" and "a". Handlers hold a weak pointer to the State, lock its
 * mutex, then either read the Published values or append to the recorded posts. A test changes
 * Published through State::with while server threads answer, so both sides meet at that mutex.
 * install has to run before addIndexService, which looks up the tables made there.
 */
#include "sim/operator/OperatorHttp.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <stdexcept>

namespace test_support::operator_http {
namespace {

using nlohmann::json;
using Handler = std::function<TestHttpReply(const RecordedRequest&)>;

// The first match wins. An absent name gives the same empty text as an empty value, and the index
// lookup counts on that for services registered with an empty "a".
std::string queryValue(const RecordedRequest& r, const std::string& name) {
    for (const auto& [key, value] : r.query)
        if (key == name) return value;
    return {};
}

TestHttpReply text(std::string body, const char* type = "text/plain") {
    TestHttpReply reply;
    reply.contentType = type;
    reply.body = std::move(body);
    return reply;
}

TestHttpReply jsonReply(const json& value) {
    // Invalid UTF-8 is replaced instead of making dump throw on a server thread.
    return text(value.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// "-1" when the client already holds what is published.
TestHttpReply listReply(const RecordedRequest& r, const json& msg, std::int64_t ts) {
    // The stamps are compared as text, so a request without "ts" never matches and gets the full
    // list.
    if (queryValue(r, "ts") == std::to_string(ts)) return text("-1");
    return text(listBody(msg, ts), "application/json");
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Two digits and the terminator: the 7th gives "07".
    char day[3];
    std::snprintf(day, sizeof day, "%02d", local.tm_mday);
    return day;
}

}  // namespace

// The requests of one "/index.php" are told apart by their "m" and "a" query values.
struct IndexTable {
    // Guards handlers, since a service can be added while server threads are looking one up.
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Handler> handlers;

    void on(const std::string& method, const std::string& m, const std::string& a, Handler handler) {
        std::lock_guard lock(mutex);
        // Registering the same method, "m" and "a" again replaces the earlier handler.
        handlers[{method, m + "/" + a}] = std::move(handler);
    }
    static void installOn(TestHttpServer& server, const std::shared_ptr<IndexTable>& table) {
        for (const char* method : {"GET", "POST"}) {
            // The route shares ownership of the table, so the table outlives the State if the
            // server does. The handlers inside hold the State weakly, which avoids an ownership
            // cycle.
            server.route(method, "/index.php", [table, method = std::string(method)](const RecordedRequest& r) {
                // The handler is copied out under the table's lock and run after it is released,
                // so a slow handler does not hold up other lookups or addIndexService.
                Handler handler;
                {
                    std::lock_guard lock(table->mutex);
                    auto it = table->handlers.find({method, queryValue(r, "m") + "/" + queryValue(r, "a")});
                    if (it != table->handlers.end()) handler = it->second;
                }
                if (!handler) return TestHttpReply{404, {}, "text/plain", "no such service"};
                return handler(r);
            });
        }
    }
};

void State::addIndexService(TestHttpServer& server, const std::string& method, const std::string& m,
                            const std::string& a, Handler handler) {
    // The table is fetched under the State's mutex and filled under its own. The two locks are
    // never held together here, so no lock order arises between them.
    std::shared_ptr<IndexTable> table;
    {
        std::lock_guard lock(mutex_);
        auto it = index_.find(&server);
        if (it == index_.end()) return;
        table = it->second;
    }
    table->on(method, m, a, std::move(handler));
}

struct Routes {
    static std::map<const TestHttpServer*, std::shared_ptr<IndexTable>>& index(State& state) { return state.index_; }
    // A post that is only recorded, answered with a plain success.
    static Handler recorded(const std::weak_ptr<State>& weak) {
        // The reply is the same success when the State is already gone; the post is then just not
        // kept.
        return [weak](const RecordedRequest& r) {
            if (auto st = weak.lock()) {
                std::lock_guard lock(st->mutex_);
                st->posts_.push_back(r);
            }
            return jsonReply({{"result", 1}});
        };
    }
    // A message to customer service: recorded, and answered when the operator has an answer.
    static Handler customerServicePost(const std::weak_ptr<State>& weak) {
        return [weak](const RecordedRequest& r) {
            auto st = weak.lock();
            if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
            std::string message;
            for (const auto& [key, value] : r.formFields()) {
                // Parsing without exceptions turns malformed text into a discarded value, which is
                // no object. The message then stays empty, yet the post is still recorded and can
                // still be answered.
                const json params = key == "params" ? json::parse(value, nullptr, false) : json();
                if (params.is_object() && params.value("message", json()).is_string())
                    message = params["message"].get<std::string>();
            }
            std::lock_guard lock(st->mutex_);
            st->posts_.push_back(r);
            Published& p = st->published_;
            if (!p.customerServiceAnswer.empty()) {
                // Each answer gets a stamp above the last one, even for posts within the same
                // second. With the last stamp at 1000 and the clock also at 1000, the answer gets
                // 1001, so a client that asks with ts=1000 still receives it.
                const std::int64_t now = std::max<std::int64_t>(std::time(nullptr), p.customerServiceTs + 1);
                p.customerService.push_back(json::array({1, now, p.customerServiceAnswer + message}));
                p.customerServiceTs = now;
            }
            return jsonReply({{"result", 1}});
        };
    }
    // A published list, read under the lock.
    static Handler list(const std::weak_ptr<State>& weak, std::function<TestHttpReply(const RecordedRequest&, Published&)> f) {
        // f runs with the State's mutex held, through State::with. It must not call a State method
        // that locks, because the mutex is not recursive.
        return [weak, f = std::move(f)](const RecordedRequest& r) {
            auto st = weak.lock();
            if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
            return st->with([&](Published& p) { return f(r, p); });
        };
    }
};

std::vector<RecordedRequest> State::posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
}

std::string listBody(const json& msg, std::int64_t ts) {
    return json{{"msg", msg}, {"ts", ts}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string pointerBody(std::int64_t ts, const std::string& archiveUrl) {
    return json{{"ts", ts}, {"url", archiveUrl}}.dump();
}

std::string configArchive(const json& config) {
    const std::string content = config.dump(-1, ' ', false, json::error_handler_t::replace);
    zip_error_t error;
    zip_error_init(&error);
    // The archive is built in a growable memory buffer, so no temporary file is needed.
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        // A failed open leaves the source with the caller, so it is released here before the
        // throw.
        if (memory) zip_source_free(memory);
        zip_error_fini(&error);
        throw std::runtime_error("operator: cannot make the configuration archive");
    }
    zip_source_keep(memory);  // read back after the archive is closed
    zip_dir_add(archive, "config", ZIP_FL_ENC_UTF_8);
    // The last argument 0 means libzip neither copies nor frees the text. It is read during
    // zip_close, so content has to stay alive and unchanged until then.
    zip_source_t* file = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, "config/config.txt", file, ZIP_FL_ENC_UTF_8);
    // Closing writes the archive into the buffer and drops the archive's own reference to it; the
    // one taken by zip_source_keep remains for the reading below.
    zip_close(archive);

    std::string bytes;
    zip_stat_t stat;
    if (zip_source_open(memory) == 0) {
        zip_source_stat(memory, &stat);
        bytes.resize(static_cast<std::size_t>(stat.size));
        zip_source_read(memory, bytes.data(), stat.size);
        zip_source_close(memory);
    }
    zip_source_free(memory);
    zip_error_fini(&error);
    return bytes;
}

// The caller has to keep the returned pointer, since the routes hold the State weakly. Once it is
// dropped, published lists and ranks answer 503.
std::shared_ptr<State> install(Servers servers, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>(std::move(ledger));
    std::weak_ptr<State> weak = state;

    // --- content (9103) ---
    const std::string archiveUrl = servers.content.url("/configtxt/config.zip");
    servers.content.route("GET", "/configtxt/start.txt", Routes::list(weak, [archiveUrl](const RecordedRequest&, Published& p) {
        return text(pointerBody(p.configTs, archiveUrl), "application/json");
    }));
    // The archive is packed anew for each request, so it holds the configuration of that moment.
    // The client learns of a change through configTs in start.txt, which therefore has to be
    // raised along with config.
    servers.content.route("GET", "/configtxt/config.zip", Routes::list(weak, [](const RecordedRequest&, Published& p) {
        return text(configArchive(p.config), "application/zip");
    }));
    auto content = std::make_shared<IndexTable>();
    Routes::index(*state)[&servers.content] = content;
    content->on("GET", "Show", "notice", Routes::list(weak, [](const RecordedRequest& r, Published& p) {
        return listReply(r, p.notices, p.noticesTs);
    }));
    content->on("GET", "Show", "renwu", Routes::list(weak, [](const RecordedRequest& r, Published& p) {
        return listReply(r, p.tasks, p.tasksTs);
    }));
    content->on("GET", "Show", "laba", Routes::list(weak, [](const RecordedRequest& r, Published& p) {
        return listReply(r, p.broadcasts, p.broadcastsTs);
    }));
    // Here "msg" is a string and not an array, because blackList holds the uids as one text.
    content->on("GET", "Show", "heimingdan", Routes::list(weak, [](const RecordedRequest& r, Published& p) {
        return listReply(r, p.blackList, p.blackListTs);
    }));
    // The time stamp is ignored and the whole list goes out as a single page, whichever page is
    // asked for.
    content->on("GET", "Show", "friend", Routes::list(weak, [](const RecordedRequest&, Published& p) {
        return jsonReply({{"show", p.friends}, {"pagemax", 1}});
    }));
    // The empty "a" is the table key "Userlogin/", which a request without an "a" value finds.
    content->on("POST", "Userlogin", "", Routes::recorded(weak));
    content->on("POST", "Userconfig", "", Routes::recorded(weak));
    IndexTable::installOn(servers.content, content);

    // --- services (9102) ---
    auto services = std::make_shared<IndexTable>();
    Routes::index(*state)[&servers.services] = services;
    services->on("POST", "Sperk", "", Routes::recorded(weak));
    services->on("POST", "Gamelog", "record", Routes::recorded(weak));
    services->on("POST", "Usersperk", "", Routes::customerServicePost(weak));
    services->on("GET", "Usersperk", "myrecord", Routes::list(weak, [](const RecordedRequest& r, Published& p) {
        // A missing or unreadable stamp counts as 0. With lines stamped 100 and 200, ts=100
        // returns the second line, and ts=200 gets "-1" if that is also customerServiceTs.
        const std::int64_t since = std::atoll(queryValue(r, "ts").c_str());
        json newer = json::array();
        for (const json& line : p.customerService)
            if (line.is_array() && line.size() > 1 && line[1].is_number() && line[1].get<std::int64_t>() > since)
                newer.push_back(line);
        return listReply(r, newer, p.customerServiceTs);
    }));
    IndexTable::installOn(servers.services, services);
    // The rank lists: every account of the ledger by gold, the richest first.
    servers.services.route("POST", "/Pay/paihang.php", [weak](const RecordedRequest& r) {
        auto st = weak.lock();
        if (!st) return TestHttpReply{503, {}, "text/plain", "gone"};
        std::vector<std::pair<std::int32_t, Account>> accounts;
        for (const auto& entry : st->ledger->accounts()) accounts.push_back(entry);
        // Equal gold is ordered by the lower uid, which keeps places stable between requests: uids
        // 1, 2 and 3 with 500, 900 and 500 gold are listed as 2, 1, 3.
        std::stable_sort(accounts.begin(), accounts.end(), [](const auto& a, const auto& b) {
            return a.second.gold != b.second.gold ? a.second.gold > b.second.gold : a.first < b.first;
        });
        std::int32_t uid = 0;
        for (const auto& [name, value] : r.formFields())
            if (name == "uid") uid = std::atoi(value.c_str());
        json list = json::array();
        int ownPlace = 0;
        for (const auto& [id, account] : accounts) {
            list.push_back({{"uid", id}, {"nickname", "玩家" + std::to_string(id)}, {"vm", account.gold}});
            // The size after the insertion is the place counted from 1; "flag" stays 0 when the
            // uid has no account in the ledger.
            if (id == uid) ownPlace = static_cast<int>(list.size());
        }
        return jsonReply({{"paihang", list}, {"ts", std::time(nullptr)}, {"flag", ownPlace}, {"day", today()}});
    });

    // --- pictures and error reports (9101) ---
    servers.pictures.route("POST", "/Logs/geterrlog.php", Routes::recorded(weak));
    return state;
}

}  // namespace test_support::operator_http
