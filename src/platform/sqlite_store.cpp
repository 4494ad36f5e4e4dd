#include "platform/sqlite_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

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

std::string ColumnText(sqlite3_stmt* st, int col) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(st, col))) : std::string();
}

// Why a file could not be opened as the store. Damage is in the file itself (it is not a database,
// it is corrupt, or it does not hold the store's table) and moves the file aside; anything else
// (locked, disk full, I/O, permission, memory, a symbolic link) passes or is someone else's doing,
// so the file is left exactly as it is.
struct Problem {
    std::string why;
    bool damage = false;
};

bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void FromDb(sqlite3* db, Problem& p) {
    p.why = ErrorText(db);
    p.damage = db && IsDamageCode(sqlite3_extended_errcode(db));
}

void Damage(Problem& p, std::string why) {
    p.why = std::move(why);
    p.damage = true;
}

bool Exec(sqlite3* db, const char* sql, Problem& p) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    FromDb(db, p);
    return false;
}

bool QuickCheck(sqlite3* db, Problem& p) {
    Stmt st;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st.s, nullptr) != SQLITE_OK) {
        FromDb(db, p);
        return false;
    }
    if (sqlite3_step(st.s) != SQLITE_ROW) {
        FromDb(db, p);
        return false;
    }
    std::string first = ColumnText(st.s, 0);
    if (first != "ok") {
        Damage(p, "integrity check: " + first);
        return false;
    }
    return true;
}

// True when the file holds the store table as this game writes it; `empty` when it holds nothing yet.
bool CheckSchema(sqlite3* db, bool& empty, Problem& p) {
    Stmt st;
    if (sqlite3_prepare_v2(db, "SELECT name, type, sql FROM sqlite_schema", -1, &st.s, nullptr) != SQLITE_OK) {
        FromDb(db, p);
        return false;
    }
    int objects = 0;
    bool found = false;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        ++objects;
        if (ColumnText(st.s, 0) != "store") continue;
        if (ColumnText(st.s, 1) != "table" || ColumnText(st.s, 2) != kSchema) {
            Damage(p, "the store table has an unexpected layout");
            return false;
        }
        found = true;
    }
    if (rc != SQLITE_DONE) {
        FromDb(db, p);
        return false;
    }
    empty = objects == 0;
    if (!empty && !found) {
        Damage(p, "no store table");
        return false;
    }
    return true;
}

struct ValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};

// A row the game cannot read as one of its three types. Its key, as stored, finds it again.
struct BadRow {
    std::string what;
    std::unique_ptr<sqlite3_value, ValueFree> key;
};

const char* TypeName(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "integer";
        case SQLITE_FLOAT: return "real";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "blob";
        default: return "null";
    }
}

// Reads every row. A row of a type the game does not know does not spoil the others: it is left
// out of `out` and listed in `bad`.
bool LoadRows(sqlite3* db, std::map<std::string, StoreValue>& out, std::vector<BadRow>& bad, Problem& p) {
    Stmt st;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM store", -1, &st.s, nullptr) != SQLITE_OK) {
        FromDb(db, p);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        auto keep = [&](std::string what) {
            bad.push_back({std::move(what), std::unique_ptr<sqlite3_value, ValueFree>(
                                                sqlite3_value_dup(sqlite3_column_value(st.s, 0)))});
        };
        if (sqlite3_column_type(st.s, 0) != SQLITE_TEXT) {
            keep(std::string("a key that is not text (") + TypeName(sqlite3_column_type(st.s, 0)) + ")");
            continue;
        }
        std::string key = ColumnText(st.s, 0);
        switch (int type = sqlite3_column_type(st.s, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(st.s, 1);
                if (v < INT_MIN || v > INT_MAX)
                    keep("key \"" + key + "\" holds an integer out of range (" + std::to_string(v) + ")");
                else
                    out[key] = int(v);
                break;
            }
            case SQLITE_FLOAT: {
                float f = float(sqlite3_column_double(st.s, 1));
                if (!std::isfinite(f))
                    keep("key \"" + key + "\" holds a number out of range");
                else
                    out[key] = f;
                break;
            }
            case SQLITE_TEXT: out[key] = ColumnText(st.s, 1); break;
            default: keep("key \"" + key + "\" holds a value of unknown type (" + TypeName(type) + ")"); break;
        }
    }
    if (rc != SQLITE_DONE) {
        FromDb(db, p);
        return false;
    }
    return true;
}

enum class Mode {
    Write,      // the owner's connection: set up for saving, the table made when new
    Read,       // a look at the file, as another connection would
    Immutable,  // the main file alone, without locks or the write-ahead log's index: for a file that
                // is locked, or in a directory where nothing can be created (a full disk, read-only)
};

// A SQLite file name for an absolute or relative path with nothing in it read as URI syntax.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

// Makes an empty file only this user can read, so that SQLite (which gives its journal files the
// mode of the database) never makes a world-readable one. Never follows a symbolic link; an existing
// file or link is left alone.
void CreatePrivateFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// Opens the file and reads every value. On failure the connection is closed and `p` says why.
bool OpenAndLoad(const std::string& path, Mode mode, sqlite3*& out, std::map<std::string, StoreValue>& values,
                 std::vector<BadRow>& bad, Problem& p) {
    out = nullptr;
    values.clear();
    bad.clear();
    p = {};
    int flags = SQLITE_OPEN_NOFOLLOW;
    std::string name = path;
    if (mode == Mode::Write) {
        CreatePrivateFile(path);
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    } else {
        flags |= SQLITE_OPEN_READONLY;
    }
    if (mode == Mode::Immutable) {
        flags |= SQLITE_OPEN_URI;
        name = ImmutableUri(path);
    }
    sqlite3* db = nullptr;
    if (int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
        p.why = sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK
                    ? "it is a symbolic link, which the game does not follow"
                    : ErrorText(db);
        p.damage = IsDamageCode(rc);
        sqlite3_close(db);
        return false;
    }
    auto fail = [&] {
        sqlite3_close(db);
        return false;
    };
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyMs);
    if (mode == Mode::Write && sqlite3_db_readonly(db, "main") == 1) {
        p.why = "the file cannot be written";
        return fail();
    }
    bool empty = false;
    if (!QuickCheck(db, p) || !CheckSchema(db, empty, p)) return fail();
    if (mode == Mode::Write) {
        // WAL with a full sync: one commit is one durable append, and a torn append is ignored on
        // the next open.
        if (!Exec(db, "PRAGMA journal_mode=WAL", p) || !Exec(db, "PRAGMA synchronous=FULL", p)) return fail();
        if (empty && !Exec(db, kSchema, p)) return fail();
    }
    if (!empty && !LoadRows(db, values, bad, p)) return fail();
    out = db;
    return true;
}

std::string Stamp() {
    DateTime t = SystemClock().Now();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// A name beside the store for a file set aside: PATH.damaged-YYYYMMDD-HHMMSS, numbered when taken.
std::string AsideName(const std::string& path) {
    std::string base = path + ".damaged-" + Stamp(), aside = base;
    std::error_code ec;
    for (int i = 2; fs::exists(fs::symlink_status(aside, ec)); ++i) aside = base + "-" + std::to_string(i);
    return aside;
}

// Renames the damaged file (and the journal files that belong to it, so they are not replayed into
// the fresh one) to a name that says what it is.
bool MoveAside(const std::string& path, const std::string& why, Log& log) {
    std::string aside = AsideName(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        log.Error("the store file " + path + " cannot be read (" + why + ") nor moved aside (" + ec.message() + ")");
        return false;
    }
    for (const char* side : {"-wal", "-journal"})
        if (fs::exists(fs::symlink_status(path + side, ec))) fs::rename(path + side, aside + side, ec);
    fs::remove(path + "-shm", ec);
    log.Warn("the store file " + path + " cannot be read (" + why + "); moved it to " + aside +
             " and started with an empty store");
    return true;
}

void LogBadRows(const std::string& path, const std::vector<BadRow>& bad, const char* fate, Log& log) {
    for (auto& b : bad) log.Warn("the store file " + path + ": " + b.what + "; " + fate);
}

// Keeps a copy of the file as it is, then takes the unreadable rows out of it, so that the good
// ones are all that later runs see. Without a copy nothing is taken out: the rows wait for a run
// that can make one.
void DropBadRows(sqlite3* db, const std::string& path, const std::vector<BadRow>& bad, Log& log) {
    LogBadRows(path, bad, "left out, the other keys are kept", log);
    std::string copy = AsideName(path);
    CreatePrivateFile(copy);
    Problem p;
    {
        Stmt st;
        if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st.s, nullptr) != SQLITE_OK) {
            FromDb(db, p);
        } else {
            sqlite3_bind_text(st.s, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st.s) != SQLITE_DONE) FromDb(db, p);
        }
    }
    if (!p.why.empty()) {
        std::error_code ec;
        fs::remove(copy, ec);
        log.Warn("could not keep a copy of the store file " + path + " (" + p.why +
                 "); the unreadable rows stay in it until a copy can be made");
        return;
    }
    bool ok = Exec(db, "BEGIN IMMEDIATE", p);
    {
        Stmt st;
        ok = ok && sqlite3_prepare_v2(db, "DELETE FROM store WHERE key = ?1", -1, &st.s, nullptr) == SQLITE_OK;
        for (size_t i = 0; ok && i < bad.size(); ++i) {
            sqlite3_reset(st.s);
            sqlite3_bind_value(st.s, 1, bad[i].key.get());
            ok = sqlite3_step(st.s) == SQLITE_DONE;
        }
        if (!ok && p.why.empty()) FromDb(db, p);
    }
    ok = ok && Exec(db, "COMMIT", p);
    if (!ok) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        log.Warn("kept a copy of the store file " + path + " as " + copy + " but could not take the unreadable rows out (" +
                 p.why + ")");
        return;
    }
    log.Warn("kept a copy of the store file " + path + " as it was in " + copy);
}

// The saved progress for a run that writes nothing: read as another connection would, else from
// the main file alone (a locked file, a directory where the log's index cannot be made).
std::unique_ptr<Store> InMemory(const std::string& file, Log& log) {
    auto m = std::make_unique<MemoryStore>();
    std::error_code ec;
    if (file.empty() || !fs::exists(fs::symlink_status(file, ec))) return m;
    sqlite3* db = nullptr;
    std::map<std::string, StoreValue> values;
    std::vector<BadRow> bad;
    Problem p;
    bool ok = OpenAndLoad(file, Mode::Read, db, values, bad, p);
    if (!ok && !p.damage) ok = OpenAndLoad(file, Mode::Immutable, db, values, bad, p);
    if (!ok) {
        log.Warn("could not read the store file " + file + " (" + p.why + "); starting with an empty store");
        return m;
    }
    sqlite3_close(db);
    LogBadRows(file, bad, "left out for this run", log);
    for (auto& [k, v] : values) m->Write(k, v);
    return m;
}

// The folder that holds a child's progress is made for this user alone; folders above it are
// ordinary ones. An existing folder is left as it is.
void MakePrivateDir(const std::string& dir, std::error_code& ec) {
    fs::path p = fs::path(dir).lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    if (fs::exists(p, ec) || ec) return;
    if (p.has_parent_path()) {
        fs::create_directories(p.parent_path(), ec);
        if (ec) return;
    }
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) ec = std::error_code(errno, std::generic_category());
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, Log& log) {
    sqlite3* db = nullptr;
    std::map<std::string, StoreValue> values;
    std::vector<BadRow> bad;
    Problem p;
    if (!OpenAndLoad(path, Mode::Write, db, values, bad, p)) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(path, ec))) {
            log.Error("could not create the store file " + path + ": " + p.why);
            return nullptr;
        }
        if (!p.damage) {
            log.Error("the store file " + path + " cannot be used now (" + p.why + "); it is left as it is");
            return nullptr;
        }
        if (!MoveAside(path, p.why, log)) return nullptr;
        if (!OpenAndLoad(path, Mode::Write, db, values, bad, p)) {
            log.Error("could not create a fresh store file " + path + ": " + p.why);
            return nullptr;
        }
    }
    if (!bad.empty()) DropBadRows(db, path, bad, log);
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
    Problem why;
    auto fail = [&] {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        log_.Error("could not save the store " + path_ + ": " + why.why + "; the changes are kept for the next save");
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
            FromDb(db_, why);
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
    MakePrivateDir(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        log.Error("the data directory " + dir + " cannot be used (" + (ec ? ec.message() : "not a directory") + ")" +
                  inMemory);
        return std::make_unique<MemoryStore>();
    }
    const std::string file = (fs::path(dir) / kStoreFileName).string();
    const std::string lockPath = (fs::path(dir) / kStoreLockName).string();
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
