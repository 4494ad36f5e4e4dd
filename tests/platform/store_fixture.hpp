// A fresh data directory per test case, and ways to damage the store file inside it.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// The first column of the first row of a query on the file, outside the store; -1 when there is none.
inline long long RawInt(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    long long v = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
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

// Every way a file can be damaged, each of which moves it aside.
inline std::vector<Damage> Damages() {
    return {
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
    };
}

// A tmpfs of its own (only root may mount one), to fill up or make read-only. Unmounted at the end.
class Tmpfs {
public:
    explicit Tmpfs(const std::string& tag, const std::string& size = "1m")
        : dir_(fs::temp_directory_path() / ("tillomed_tmpfs_" + tag + "_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        mounted_ = std::system(("mount -t tmpfs -o size=" + size + ",mode=0755 tmpfs " + dir_.string() +
                                " 2>/dev/null").c_str()) == 0;
    }
    ~Tmpfs() {
        if (mounted_ && std::system(("umount -l " + dir_.string()).c_str()) != 0) {
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool mounted() const { return mounted_; }
    std::string dir() const { return dir_.string(); }
    bool Remount(const char* how) { return std::system(("mount -o remount," + std::string(how) + " " + dir_.string()).c_str()) == 0; }
    // Writes zeros until the file system is full.
    void Fill() {
        std::FILE* f = std::fopen((dir_ / "filler").c_str(), "wb");
        ASSERT_TRUE(f);
        std::string block(4096, '\0');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    void Unfill() { fs::remove(dir_ / "filler"); }

private:
    fs::path dir_;
    bool mounted_ = false;
};

}  // namespace storetest
