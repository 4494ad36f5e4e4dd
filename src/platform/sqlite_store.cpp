#include "platform/sqlite_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/clock.hpp"
#include "platform/log.hpp"

namespace fs = std::filesystem;

namespace plat {

namespace {

// The one table. Values keep their SQLite storage class (integer, real, text) because the column
// has no declared type; that class is the value's type.
constexpr const char* kSchema = "CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
// Nothing else writes while this run holds the directory lock; a reader (a second copy loading its
// view) can only hold a write back briefly.
constexpr int kBusyMs = 250;

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(s); }
};

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

bool Exec(sqlite3* db, const char* sql, std::string& why) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    why = msg ? msg : ErrorText(db);
    sqlite3_free(msg);
    return false;
}

std::string ColumnText(sqlite3_stmt* st, int col) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(st, col))) : std::string();
}

bool QuickCheck(sqlite3* db, std::string& why) {
    Stmt st;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st.s, nullptr) != SQLITE_OK) {
        why = ErrorText(db);
        return false;
    }
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW) {
        why = ErrorText(db);
        return false;
    }
    std::string first = ColumnText(st.s, 0);
    if (first != "ok") {
        why = "integrity check: " + first;
        return false;
    }
    return true;
}

// True when the file holds the store table as this game writes it; `empty` when it holds nothing yet.
bool CheckSchema(sqlite3* db, bool& empty, std::string& why) {
    Stmt st;
    if (sqlite3_prepare_v2(db, "SELECT name, type, sql FROM sqlite_schema", -1, &st.s, nullptr) != SQLITE_OK) {
        why = ErrorText(db);
        return false;
    }
    int objects = 0;
    bool found = false;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        ++objects;
        if (ColumnText(st.s, 0) != "store") continue;
        if (ColumnText(st.s, 1) != "table" || ColumnText(st.s, 2) != kSchema) {
            why = "the store table has an unexpected layout";
            return false;
        }
        found = true;
    }
    if (rc != SQLITE_DONE) {
        why = ErrorText(db);
        return false;
    }
    empty = objects == 0;
    if (!empty && !found) {
        why = "no store table";
        return false;
    }
    return true;
}

bool LoadRows(sqlite3* db, std::map<std::string, StoreValue>& out, std::string& why) {
    Stmt st;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM store", -1, &st.s, nullptr) != SQLITE_OK) {
        why = ErrorText(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        if (sqlite3_column_type(st.s, 0) != SQLITE_TEXT) {
            why = "a key that is not text";
            return false;
        }
        std::string key = ColumnText(st.s, 0);
        switch (sqlite3_column_type(st.s, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(st.s, 1);
                if (v < INT_MIN || v > INT_MAX) {
                    why = "key \"" + key + "\" holds an integer out of range";
                    return false;
                }
                out[key] = int(v);
                break;
            }
            case SQLITE_FLOAT: out[key] = float(sqlite3_column_double(st.s, 1)); break;
            case SQLITE_TEXT: out[key] = ColumnText(st.s, 1); break;
            default: why = "key \"" + key + "\" holds a value of unknown type"; return false;
        }
    }
    if (rc != SQLITE_DONE) {
        why = ErrorText(db);
        return false;
    }
    return true;
}

enum class Opened { Ok, Damaged, ReadOnly };

// Opens the file and reads every value. A writable file is set up for saving (and given its table
// when new). On anything but Ok the connection is closed and `why` says what was wrong.
Opened OpenAndLoad(const std::string& path, bool writable, sqlite3*& out, std::map<std::string, StoreValue>& values,
                   std::string& why) {
    out = nullptr;
    values.clear();
    sqlite3* db = nullptr;
    int flags = writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        why = ErrorText(db);
        sqlite3_close(db);
        return Opened::Damaged;
    }
    auto fail = [&](Opened kind) {
        sqlite3_close(db);
        return kind;
    };
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyMs);
    if (writable && sqlite3_db_readonly(db, "main") == 1) {
        why = "the file cannot be written";
        return fail(Opened::ReadOnly);
    }
    bool empty = false;
    if (!QuickCheck(db, why) || !CheckSchema(db, empty, why)) return fail(Opened::Damaged);
    if (writable) {
        // WAL with a full sync: one commit is one durable append, and a torn append is ignored on
        // the next open.
        if (!Exec(db, "PRAGMA journal_mode=WAL", why) || !Exec(db, "PRAGMA synchronous=FULL", why))
            return fail(Opened::Damaged);
        if (empty && !Exec(db, kSchema, why)) return fail(Opened::Damaged);
    }
    if (!empty && !LoadRows(db, values, why)) return fail(Opened::Damaged);
    out = db;
    return Opened::Ok;
}

std::string Stamp() {
    DateTime t = SystemClock().Now();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// Renames the damaged file (and the journal files that belong to it, so they are not replayed into
// the fresh one) to a name that says what it is.
bool MoveAside(const std::string& path, const std::string& why, Log& log) {
    std::string base = path + ".damaged-" + Stamp(), aside = base;
    std::error_code ec;
    for (int i = 2; fs::exists(fs::symlink_status(aside, ec)); ++i) aside = base + "-" + std::to_string(i);
    fs::rename(path, aside, ec);
    if (ec) {
        log.Error("the store file " + path + " cannot be read (" + why + ") nor moved aside (" + ec.message() + ")");
        return false;
    }
    for (const char* side : {"-wal", "-journal"})
        if (fs::exists(path + side, ec)) fs::rename(path + side, aside + side, ec);
    fs::remove(path + "-shm", ec);
    log.Warn("the store file " + path + " cannot be read (" + why + "); moved it to " + aside +
             " and started with an empty store");
    return true;
}

std::unique_ptr<Store> InMemory(const std::string& file, Log& log) {
    auto m = std::make_unique<MemoryStore>();
    std::error_code ec;
    if (file.empty() || !fs::exists(file, ec)) return m;
    sqlite3* db = nullptr;
    std::map<std::string, StoreValue> values;
    std::string why;
    if (OpenAndLoad(file, false, db, values, why) != Opened::Ok) {
        log.Warn("could not read the store file " + file + " (" + why + "); starting with an empty store");
        return m;
    }
    sqlite3_close(db);
    for (auto& [k, v] : values) m->Write(k, v);
    return m;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, Log& log) {
    sqlite3* db = nullptr;
    std::map<std::string, StoreValue> values;
    std::string why;
    Opened r = OpenAndLoad(path, true, db, values, why);
    if (r == Opened::ReadOnly) {
        log.Error("the store file " + path + " cannot be written");
        return nullptr;
    }
    if (r == Opened::Damaged) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(path, ec))) {
            log.Error("could not create the store file " + path + ": " + why);
            return nullptr;
        }
        if (!MoveAside(path, why, log)) return nullptr;
        if (OpenAndLoad(path, true, db, values, why) != Opened::Ok) {
            log.Error("could not create a fresh store file " + path + ": " + why);
            return nullptr;
        }
    }
    std::unique_ptr<SqliteStore> s(new SqliteStore(db, path, log, std::move(values)));
    if (!s->Prepare()) return nullptr;
    return s;
}

SqliteStore::SqliteStore(sqlite3* db, std::string path, Log& log, std::map<std::string, StoreValue> values)
    : db_(db), path_(std::move(path)), log_(log), values_(std::move(values)) {}

bool SqliteStore::Prepare() {
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO store (key, value) VALUES (?1, ?2)", -1, &put_, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db_, "DELETE FROM store WHERE key = ?1", -1, &erase_, nullptr) == SQLITE_OK)
        return true;
    log_.Error("the store file " + path_ + " cannot be used: " + ErrorText(db_));
    return false;
}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(put_);
    sqlite3_finalize(erase_);
    sqlite3_close(db_);
    // Only once the file is closed may another copy take it.
    if (lockFd_ >= 0) close(lockFd_);
}

std::optional<StoreValue> SqliteStore::Read(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SqliteStore::Write(const std::string& key, StoreValue v) {
    values_[key] = v;
    pending_[key] = std::move(v);
}

void SqliteStore::Delete(const std::string& key) {
    values_.erase(key);
    pending_[key] = std::nullopt;
}

void SqliteStore::DeleteAll() {
    values_.clear();
    pending_.clear();
    clearAll_ = true;
}

bool SqliteStore::Save() {
    if (!clearAll_ && pending_.empty()) return true;
    std::string why;
    auto fail = [&] {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        log_.Error("could not save the store " + path_ + ": " + why + "; the changes are kept for the next save");
        return false;
    };
    if (!Exec(db_, "BEGIN IMMEDIATE", why)) return fail();
    if (clearAll_ && !Exec(db_, "DELETE FROM store", why)) return fail();
    for (auto& [key, value] : pending_) {
        sqlite3_stmt* st = value ? put_ : erase_;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
        if (value) {
            if (auto* i = std::get_if<int>(&*value))
                sqlite3_bind_int(st, 2, *i);
            else if (auto* f = std::get_if<float>(&*value))
                sqlite3_bind_double(st, 2, double(*f));
            else {
                auto& s = std::get<std::string>(*value);
                sqlite3_bind_text(st, 2, s.data(), int(s.size()), SQLITE_STATIC);
            }
        }
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE) {
            why = ErrorText(db_);
            return fail();
        }
    }
    if (!Exec(db_, "COMMIT", why)) return fail();
    pending_.clear();
    clearAll_ = false;
    return true;
}

std::unique_ptr<Store> OpenDataDirStore(const std::string& dir, Log& log) {
    const std::string inMemory = "; this run keeps its changes in memory";
    if (dir.empty()) {
        log.Error("no data directory is known (HOME is not set; --data-dir names one)" + inMemory);
        return std::make_unique<MemoryStore>();
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        log.Error("the data directory " + dir + " cannot be used (" + (ec ? ec.message() : "not a directory") + ")" +
                  inMemory);
        return std::make_unique<MemoryStore>();
    }
    const std::string file = (fs::path(dir) / kStoreFileName).string();
    const std::string lockPath = (fs::path(dir) / kStoreLockName).string();
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        log.Error("the data directory " + dir + " cannot be used (" + std::strerror(errno) + ")" + inMemory);
        return InMemory(file, log);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        close(fd);
        if (e == EWOULDBLOCK)
            log.Warn("another copy of Tillomed is using " + dir + inMemory);
        else
            log.Error("could not lock the data directory " + dir + " (" + std::strerror(e) + ")" + inMemory);
        return InMemory(file, log);
    }
    auto store = SqliteStore::Open(file, log);
    if (!store) {
        close(fd);
        log.Error("the store in " + dir + " cannot be used" + inMemory);
        return InMemory(file, log);
    }
    store->HoldLock(fd);
    return store;
}

std::string UserDataDir(const std::string& app) {
    // Relative values are to be ignored, as the XDG base directory rules say.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return (fs::path(x) / app).string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local/share" / app).string();
    return "";
}

}  // namespace plat
