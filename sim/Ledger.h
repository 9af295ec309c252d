#pragma once
// The accounts of the simulated servers: one record per uid that every game-server script and
// every HTTP endpoint reads and writes, so gold moved by one (a win at the slot machine) is
// the gold the others report (the bank's reply, the wealth refresh, the rank list).
//
//   auto ledger = std::make_shared<Ledger>();
//   auto bank = bank_script::installReplies(server, ledger);
//   auto machine = pullba_script::installReplies(server, ledger);
//   ledger->with(ledger->uidOf(1), [](Account& a) { a.gold = 5'000; });  // the first client
//
// The game server runs on the caller's thread and the HTTP server on threads of its own, so
// every access goes through the ledger's lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace test_support {

struct Account {
    std::uint64_t gold = 0;       // on hand
    std::uint64_t bank = 0;       // in the bank
    std::int64_t diamonds = 0;
    std::int64_t tickets = 0;
    std::uint64_t totalPaid = 0;  // money paid in, all time
    std::uint8_t vipLevel = 0;
    std::int32_t handsWon = 0;   // card-table hands settled in the account's favour
    std::int32_t handsLost = 0;  // and those it staked in and lost
};

class Ledger {
public:
    // The uid a connection counts as before it has logged in.
    static constexpr std::int32_t kUnsignedUid = 10001;

    // Every account opens with `opening` the first time it is touched.
    explicit Ledger(Account opening = defaultOpening()) : opening_(opening) {}
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    static Account defaultOpening() {
        Account a;
        a.gold = 1'000'000;
        return a;
    }

    // Runs f on the uid's account under the lock and returns what f returns.
    template <class F>
    decltype(auto) with(std::int32_t uid, F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(accountLocked(uid));
    }
    Account get(std::int32_t uid) {
        return with(uid, [](Account& a) { return a; });
    }
    void set(std::int32_t uid, const Account& account) {
        with(uid, [&](Account& a) { a = account; });
    }

    // Every account opened so far, by uid.
    std::map<std::int32_t, Account> accounts() const {
        std::lock_guard lock(mutex_);
        return accounts_;
    }

    // Which uid a game-server connection (1, 2, ... as the server numbers them) has logged in
    // as; a connection that has not logged in counts as kUnsignedUid.
    void signIn(int connection, std::int32_t uid) {
        std::lock_guard lock(mutex_);
        signedIn_[connection] = uid;
    }
    std::int32_t uidOf(int connection) const {
        std::lock_guard lock(mutex_);
        auto it = signedIn_.find(connection);
        return it == signedIn_.end() ? kUnsignedUid : it->second;
    }

private:
    Account& accountLocked(std::int32_t uid) {
        auto [it, added] = accounts_.try_emplace(uid, opening_);
        return it->second;
    }

    mutable std::mutex mutex_;
    Account opening_;
    std::map<std::int32_t, Account> accounts_;
    std::map<int, std::int32_t> signedIn_;
};

}  // namespace test_support
