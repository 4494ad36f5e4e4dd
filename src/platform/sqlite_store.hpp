// The store on disk: one SQLite file in the data directory. Every Save() is one transaction, so a
// crash at any instant leaves exactly the last completed save; a damaged file is moved aside rather
// than stopping the game, and a file that cannot be opened just now is never taken for a damaged one.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/store.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace plat {

class Log;

inline constexpr const char* kStoreFileName = "store.sqlite3";
inline constexpr const char* kStoreLockName = "tillomed.lock";

class SqliteStore : public Store {
public:
    // Opens the file, creating it (mode 0600) when missing; a symbolic link is never followed.
    // A damaged file (not a database, corrupt, not the store's table) is renamed to
    // PATH.damaged-YYYYMMDD-HHMMSS (logged) and a fresh one is started. Rows of a type the game does
    // not know are left out and logged one by one, and taken out of the file once a copy of it is
    // kept under that name; the other rows load as usual. Null (logged), with the file left as it
    // is, when it cannot be opened now (locked, disk full, I/O, permission, memory, a link) or no
    // fresh file can be made.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, Log& log);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool Has(const std::string& key) const override { return values_.count(key) != 0; }
    std::optional<StoreValue> Read(const std::string& key) const override;
    void Write(const std::string& key, StoreValue v) override;
    void Delete(const std::string& key) override;
    void DeleteAll() override;
    bool Save() override;
    std::map<std::string, StoreValue> All() const override { return values_; }

    const std::string& path() const { return path_; }
    // Keeps the data directory's lock (an open descriptor) for as long as the store lives.
    void HoldLock(int fd) { lockFd_ = fd; }

private:
    SqliteStore(sqlite3* db, std::string path, Log& log, std::map<std::string, StoreValue> values);
    bool Prepare();

    sqlite3* db_;
    std::string path_;
    Log& log_;
    std::map<std::string, StoreValue> values_;               // what reads see, saved or not
    std::map<std::string, std::optional<StoreValue>> pending_;  // changed since the last save; nullopt: deleted
    bool clearAll_ = false;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    int lockFd_ = -1;
};

// The store for a data directory, created (mode 0700) if missing. Normally a SqliteStore holding the
// directory's lock for the whole run. A second running copy (the lock is taken) gets a MemoryStore
// filled from the file, so the player still sees their progress but nothing it does is written; so
// does a store file that cannot be opened for writing now (read-only, full, locked). An unusable
// directory gives an empty MemoryStore. Each fallback is logged.
std::unique_ptr<Store> OpenDataDirStore(const std::string& dir, Log& log);

// $XDG_DATA_HOME/APP, else $HOME/.local/share/APP; empty when neither variable is usable.
std::string UserDataDir(const std::string& app);

}  // namespace plat
