// A fresh data directory per test case, and ways to damage the store file inside it.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/log.hpp"
#include "platform/sqlite_store.hpp"

namespace storetest {

namespace fs = std::filesystem;

class DataDir {
public:
    explicit DataDir(const std::string& tag)
        : dir_(fs::temp_directory_path() / ("tillomed_store_" + tag + "_" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~DataDir() {
        std::error_code ec;
        fs::permissions(file(), fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string dir() const { return dir_.string(); }
    std::string file() const { return (dir_ / plat::kStoreFileName).string(); }
    // Files moved aside as damaged.
    std::vector<std::string> Damaged() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path().string());
        return out;
    }

private:
    fs::path dir_;
};

inline plat::Log QuietLog() {
    plat::Log log;
    log.SetCapture(true);
    log.SetQuiet(true);
    return log;
}

inline std::string Joined(const plat::Log& log) {
    std::string s;
    for (auto& l : log.captured()) s += l + "\n";
    return s;
}

// Runs SQL on the file directly, outside the store.
inline void RawSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

inline void WriteFile(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A saved store with a few keys of each type, closed.
inline void MakeStore(const std::string& file) {
    plat::Log log = QuietLog();
    auto s = plat::SqliteStore::Open(file, log);
    ASSERT_TRUE(s);
    for (int i = 0; i < 40; ++i) s->SetString("Key" + std::to_string(i), std::string(100, char('a' + i % 26)));
    s->SetInt("Stars", 5);
    ASSERT_TRUE(s->Save());
}

struct Damage {
    const char* name;
    void (*apply)(const std::string& file);
};

// Every way a file can be unfit to be the store, each of which the game must survive.
inline std::vector<Damage> Damages() {
    std::vector<Damage> d = {
        {"truncated", [](const std::string& f) { MakeStore(f); fs::resize_file(f, fs::file_size(f) / 2 + 100); }},
        {"garbage", [](const std::string& f) { WriteFile(f, std::string(5000, '\x5a') + "not a database"); }},
        {"garbage_header", [](const std::string& f) {
             MakeStore(f);
             std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(16);
             io << "\xff\xff\xff\xff\xff\xff\xff\xff";
         }},
        {"other_schema", [](const std::string& f) { RawSql(f, "CREATE TABLE scores (name TEXT, points INTEGER)"); }},
        {"odd_store_table", [](const std::string& f) { RawSql(f, "CREATE TABLE store (key TEXT, value BLOB)"); }},
        {"unknown_type", [](const std::string& f) {
             MakeStore(f);
             RawSql(f, "INSERT INTO store VALUES ('Picture', x'0102'), ('Nothing', NULL)");
         }},
        {"huge_int", [](const std::string& f) {
             MakeStore(f);
             RawSql(f, "INSERT INTO store VALUES ('Stars2', 9000000000)");
         }},
        // Root can read any file, so an unreadable one is made as a directory in its place.
        {"directory", [](const std::string& f) { fs::create_directories(fs::path(f) / "inside"); }},
    };
    if (::geteuid() != 0)
        d.push_back({"no_permission", [](const std::string& f) {
                         MakeStore(f);
                         fs::permissions(f, fs::perms::none);
                     }});
    return d;
}

}  // namespace storetest
