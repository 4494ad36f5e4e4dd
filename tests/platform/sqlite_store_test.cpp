// The store on disk: what a save keeps, what survives a crash, damaged files and a second copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/store.hpp"
#include "platform/sqlite_store.hpp"
#include "store_fixture.hpp"

namespace {

using namespace storetest;
using plat::SqliteStore;

// Takes stores through open, change, save, close and reopen, and compares what comes back with
// what was saved. Some tests open the file directly; others go through the data directory, where
// the result is either a disk store or a memory store, told apart by dynamic_cast. The captured
// log is checked beside the data, since a normal open must say nothing and a fallback must say
// why. The last test forks a child that saves until it is killed, and uses its pipe reports to
// work out which save the file must hold.
TEST(SqliteStore, KeepsSavedValuesOfEachTypeAndOnlyThose) {
    DataDir d("roundtrip");
    plat::Log log = QuietLog();
    const std::string hostile = "it's\"); DROP TABLE store; --";
    {
        auto s = SqliteStore::Open(d.file(), log);
        ASSERT_TRUE(s);
        // The smallest int is written as a subtraction because 2147483648 does not fit an int as a
        // literal.
        s->SetInt("Stars", -2147483647 - 1);
        s->SetFloat("Volume", 0.1f);
        // The explicit length 3 keeps the zero byte and the b after it; built from the bare
        // literal, the string would end after the a.
        s->SetString("VremeQuit", std::string("a\0b", 3));
        // The text serves as key and as value, so both must reach the database as data and not as
        // part of a statement.
        s->SetString(hostile, hostile);
        s->SetInt("Gone", 1);
        s->SetInt("GoneLater", 2);
        ASSERT_TRUE(s->Save());
        // GoneLater is already on disk from the first save, so the second save has to remove its
        // row, not merely skip writing it.
        s->Delete("GoneLater");
        s->Delete("Gone");
        s->SetInt("Gone", 3);  // deleted and written again before the save: written
        ASSERT_TRUE(s->Save());
        s->SetInt("Unsaved", 4);  // never saved: lost
        // This deletion is not saved either, so Stars must still be there after the reopen:
        // closing the store does not save.
        s->Delete("Stars");
    }
    auto s = SqliteStore::Open(d.file(), log);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("Stars"), -2147483647 - 1);
    EXPECT_EQ(s->GetFloat("Volume"), 0.1f);
    EXPECT_EQ(s->GetString("VremeQuit"), std::string("a\0b", 3));
    EXPECT_EQ(s->GetString(hostile), hostile);
    EXPECT_EQ(s->GetInt("Gone"), 3);
    EXPECT_FALSE(s->Has("GoneLater"));
    EXPECT_FALSE(s->Has("Unsaved"));
    // Read as another type, a key reads as that type's default, like an absent key.
    EXPECT_EQ(s->GetInt("Volume"), 0);
    EXPECT_EQ(s->GetFloat("VremeQuit"), 0.0f);
    EXPECT_EQ(s->GetString("Stars"), "");
    // The five are Stars, Volume, VremeQuit, the hostile key and Gone. The mismatched reads above
    // must not have added or changed a key.
    EXPECT_EQ(s->All().size(), 5u);

    // The wipe and the new key go into one save, and the key written after the wipe must survive
    // it.
    s->DeleteAll();
    s->SetInt("After", 1);
    ASSERT_TRUE(s->Save());
    // Reset first, because a plain assignment would open the new store while the old one is still
    // open.
    s.reset();
    s = SqliteStore::Open(d.file(), log);
    EXPECT_EQ(s->All(), (std::map<std::string, plat::StoreValue>{{"After", 1}}));
    EXPECT_TRUE(log.captured().empty()) << Joined(log);
}

TEST(SqliteStore, FailedSaveKeepsItsChangesForTheNextSave) {
    DataDir d("failed_save");
    plat::Log log = QuietLog();
    auto s = SqliteStore::Open(d.file(), log);
    ASSERT_TRUE(s);
    s->SetInt("Stars", 1);
    ASSERT_TRUE(s->Save());

    // Another connection holding the write lock makes the save fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(d.file().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would take no lock until its first
    // statement.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    s->SetInt("Stars", 2);
    s->Delete("Nothing");
    EXPECT_FALSE(s->Save());
    EXPECT_NE(Joined(log).find("could not save the store " + d.file()), std::string::npos) << Joined(log);
    // The failed save does not roll back the value in memory.
    EXPECT_EQ(s->GetInt("Stars"), 2);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Nothing is set again before this call, so the 2 read after reopening can only come from the
    // change kept since the failed save.
    EXPECT_TRUE(s->Save());
    s.reset();
    s = SqliteStore::Open(d.file(), log);
    EXPECT_EQ(s->GetInt("Stars"), 2);
}

class DamagedStore : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedStore, IsMovedAsideAndAFreshStoreStarts) {
    DataDir d(std::string("damaged_") + GetParam().name);
    GetParam().apply(d.file());
    plat::Log log = QuietLog();
    {
        auto s = SqliteStore::Open(d.file(), log);
        ASSERT_TRUE(s) << Joined(log);
        EXPECT_TRUE(s->All().empty());
        // The move happens during Open, before anything is written to the new store.
        auto aside = d.Damaged();
        ASSERT_EQ(aside.size(), 1u);
        std::string text = Joined(log);
        EXPECT_NE(text.find("warning: the store file " + d.file() + " cannot be read"), std::string::npos) << text;
        EXPECT_NE(text.find("moved it to " + aside[0]), std::string::npos) << text;
        s->SetInt("Stars", 9);
        EXPECT_TRUE(s->Save());
    }
    // The second open must be silent: the damage was dealt with once, and the replacement is an
    // ordinary store.
    log.ClearCaptured();
    auto s = SqliteStore::Open(d.file(), log);
    EXPECT_EQ(s->GetInt("Stars"), 9);
    EXPECT_TRUE(log.captured().empty()) << Joined(log);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStore, ::testing::ValuesIn(Damages()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteStore, RowsOfUnknownTypeAreLeftOutAndTheOthersKept) {
    DataDir d("bad_rows");
    MakeStore(d.file());
    const char* badKeys[] = {"Picture", "Nothing", "Huge", "Tiny", "Far"};
    // Six rows the store cannot represent: a blob, a NULL, two integers beyond 32 bits, a real
    // beyond the range of float, and a row whose key is a blob.
    RawSql(d.file(),
           "INSERT INTO store VALUES ('Picture', x'0102'), ('Nothing', NULL), ('Huge', 9000000000), "
           "('Tiny', -9000000000), ('Far', 1e300), (x'00ff', 1)");
    plat::Log log = QuietLog();
    {
        auto s = SqliteStore::Open(d.file(), log);
        ASSERT_TRUE(s) << Joined(log);
        EXPECT_EQ(s->GetInt("Stars"), 5);
        // MakeStore writes Key0 to Key39 and Stars, which makes 41 good rows.
        EXPECT_EQ(s->All().size(), 41u);
        for (auto* k : badKeys) EXPECT_FALSE(s->Has(k)) << k;
        std::string text = Joined(log);
        for (auto* k : badKeys) EXPECT_NE(text.find("key \"" + std::string(k) + "\" holds"), std::string::npos) << text;
        EXPECT_NE(text.find("a key that is not text (blob)"), std::string::npos) << text;
        // The original file, bad rows and all, is kept beside the store, for this user alone.
        auto aside = d.Damaged();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(text.find("kept a copy of the store file " + d.file() + " as it was in " + aside[0]), std::string::npos)
            << text;
        // The copy holds the 41 good rows plus the 6 inserted ones, so it was taken before the bad
        // rows were dropped.
        EXPECT_EQ(RawInt(aside[0], "SELECT count(*) FROM store"), 47);
        EXPECT_EQ(fs::status(aside[0]).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
        s->SetInt("Stars", 6);
        EXPECT_TRUE(s->Save());
    }
    // Later runs find only the good rows, say nothing and keep no second copy.
    EXPECT_EQ(RawInt(d.file(), "SELECT count(*) FROM store"), 41);
    log.ClearCaptured();
    auto s = SqliteStore::Open(d.file(), log);
    EXPECT_EQ(s->GetInt("Stars"), 6);
    EXPECT_TRUE(log.captured().empty()) << Joined(log);
    EXPECT_EQ(d.Damaged().size(), 1u);
}

// A store that cannot be opened now, and how the condition ends.
struct Condition {
    const char* name;
    bool tmpfs;             // the data directory is a tmpfs of its own (root only)
    bool showsProgress;     // the saved progress can still be read
    // Plain function pointers accept only lambdas without captures, so whatever apply and undo
    // share travels in Env.
    void (*apply)(struct Env&);
    void (*undo)(struct Env&);
};

// Carries state from apply to undo. The tmpfs pointer is borrowed from the test body, while the
// connection in other is opened by apply and must be closed by undo.
struct Env {
    std::string dir, file;
    Tmpfs* tmpfs = nullptr;
    sqlite3* other = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Condition. Without it, a failing case would print the raw bytes of the struct.
void PrintTo(const Condition& c, std::ostream* os) { *os << c.name; }

std::vector<Condition> Conditions() {
    std::vector<Condition> c = {
        // Another process holds the file's exclusive lock.
        {"locked", false, true,
         [](Env& e) {
             ASSERT_EQ(sqlite3_open(e.file.c_str(), &e.other), SQLITE_OK);
             // The DELETE matches no row, so the lock is held without touching the saved progress.
             ASSERT_EQ(sqlite3_exec(e.other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM store WHERE 0",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
         },
         [](Env& e) {
             sqlite3_exec(e.other, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(e.other);
         }},
        {"disk_full", true, true, [](Env& e) { e.tmpfs->Fill(); }, [](Env& e) { e.tmpfs->Unfill(); }},
        {"directory_in_its_place", false, false,
         [](Env& e) {
             // The saved file is really deleted here, and undo removes only the directory that
             // replaced it, so no progress can come back afterwards.
             fs::remove(e.file);
             fs::create_directories(fs::path(e.file) / "inside");
         },
         [](Env& e) { fs::remove_all(e.file); }},
    };
    // Root is not held back by permission bits, so for root the read-only case needs a remount.
    // Other users cannot mount, and get the same effect from directory permissions.
    if (::geteuid() == 0) {
        c.push_back({"read_only", true, true, [](Env& e) { ASSERT_TRUE(e.tmpfs->Remount("ro")); },
                     [](Env& e) { ASSERT_TRUE(e.tmpfs->Remount("rw")); }});
    } else {
        c.push_back({"read_only", false, true, [](Env& e) { fs::permissions(e.dir, fs::perms::owner_read | fs::perms::owner_exec); },
                     [](Env& e) { fs::permissions(e.dir, fs::perms::owner_all); }});
        // The directory stays usable and only the file is closed to reading, hence no progress to
        // show.
        c.push_back({"no_permission", false, false, [](Env& e) { fs::permissions(e.file, fs::perms::none); },
                     [](Env& e) { fs::permissions(e.file, fs::perms::owner_read | fs::perms::owner_write); }});
    }
    return c;
}

class UnavailableStore : public ::testing::TestWithParam<Condition> {};

TEST_P(UnavailableStore, RunsInMemoryShowingTheSavedProgressAndLeavesTheFileAlone) {
    const Condition& c = GetParam();
    DataDir d(std::string("unavailable_") + c.name);
    // Built for every condition, even those that ignore it. A failed mount matters only when the
    // condition asks for a tmpfs, and then the test is skipped.
    Tmpfs t(c.name, "512k");
    if (c.tmpfs && !t.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    Env e;
    e.dir = c.tmpfs ? t.dir() : d.dir();
    e.file = (fs::path(e.dir) / plat::kStoreFileName).string();
    e.tmpfs = &t;
    plat::Log log = QuietLog();
    {
        auto s = plat::OpenDataDirStore(e.dir, log);
        ASSERT_TRUE(dynamic_cast<SqliteStore*>(s.get())) << Joined(log);
        s->SetInt("Stars", 5);
        ASSERT_TRUE(s->Save());
    }
    // An ASSERT inside apply returns only from the lambda; this wrapper makes such a failure end
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(c.apply(e));
    // Every launch while it lasts: the progress, and no file moved aside.
    for (int launch = 0; launch < 2; ++launch) {
        log.ClearCaptured();
        auto s = plat::OpenDataDirStore(e.dir, log);
        ASSERT_TRUE(dynamic_cast<plat::MemoryStore*>(s.get())) << Joined(log);
        EXPECT_NE(Joined(log).find("this run keeps its changes in memory"), std::string::npos) << Joined(log);
        if (c.showsProgress) {
            EXPECT_EQ(s->GetInt("Stars"), 5) << Joined(log);
        }
        // Each launch tries to overwrite the progress with 0. Finding 5 again, in the next launch
        // and after undo, shows that the write stayed in memory.
        s->SetInt("Stars", 0);
        s->Save();
    }
    for (auto& f : fs::directory_iterator(e.dir))
        EXPECT_EQ(f.path().filename().string().find(".damaged-"), std::string::npos) << f.path();
    ASSERT_NO_FATAL_FAILURE(c.undo(e));
    // Without readable progress the final check for 5 does not apply; in the
    // replaced-by-a-directory case the file no longer exists.
    if (!c.showsProgress) return;
    log.ClearCaptured();
    auto s = plat::OpenDataDirStore(e.dir, log);
    ASSERT_TRUE(dynamic_cast<SqliteStore*>(s.get())) << Joined(log);
    EXPECT_EQ(s->GetInt("Stars"), 5);
    EXPECT_TRUE(log.captured().empty()) << Joined(log);
}

INSTANTIATE_TEST_SUITE_P(Conditions, UnavailableStore, ::testing::ValuesIn(Conditions()),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps only the group and other bits: mode 0600 gives none, 0644 leaves 044. A missing file
// reports perms::unknown, which has these bits set, so it does not pass as private. A link is
// judged itself, not by its target.
fs::perms Shared(const std::string& path) {
    return fs::symlink_status(path).permissions() & (fs::perms::group_all | fs::perms::others_all);
}

TEST(SqliteStore, FilesAreThisUsersAloneAndLinksAreNeverFollowed) {
    DataDir base("private");
    const std::string dir = base.dir() + "/share/tillomed";
    {
        plat::Log log = QuietLog();
        auto s = plat::OpenDataDirStore(dir, log);
        ASSERT_TRUE(dynamic_cast<SqliteStore*>(s.get())) << Joined(log);
        s->SetInt("Stars", 1);
        ASSERT_TRUE(s->Save());
        // Checked while the store is open, because SQLite normally removes the -wal and -shm files
        // when the last connection closes.
        for (auto* f : {"", "/store.sqlite3", "/store.sqlite3-wal", "/store.sqlite3-shm", "/tillomed.lock"})
            EXPECT_EQ(Shared(dir + f), fs::perms::none) << dir + f;
    }
    struct Row {
        const char* name;
        const char* link;
        bool dangling;
    } rows[] = {
        {"store_to_a_store", plat::kStoreFileName, false},
        {"store_dangling", plat::kStoreFileName, true},
        {"lock_to_a_file", plat::kStoreLockName, false},
        {"lock_dangling", plat::kStoreLockName, true},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string here = base.dir() + "/" + r.name, target = base.dir() + "/outside_" + r.name;
        fs::create_directories(here);
        if (!r.dangling) MakeStore(target);
        // The size is taken before the link exists, as the reference for the unchanged check
        // below.
        const auto before = r.dangling ? 0 : fs::file_size(target);
        fs::create_symlink(target, here + "/" + r.link);
        plat::Log log = QuietLog();
        auto s = plat::OpenDataDirStore(here, log);
        ASSERT_TRUE(dynamic_cast<plat::MemoryStore*>(s.get())) << Joined(log);
        EXPECT_NE(Joined(log).find("keeps its changes in memory"), std::string::npos) << Joined(log);
        s->SetInt("Stars", 99);
        s->Save();
        // Closed before the checks, so that anything written on closing would be noticed too.
        s.reset();
        EXPECT_TRUE(fs::is_symlink(here + "/" + r.link));
        if (r.dangling) {
            // Opening through a dangling link could create its target, so the target must still be
            // absent.
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        } else {
            EXPECT_EQ(fs::file_size(target), before);
            // 5 is the value from MakeStore; 99 would mean the save went through the link.
            EXPECT_EQ(RawInt(target, "SELECT value FROM store WHERE key = 'Stars'"), 5);
        }
    }
}

TEST(SqliteStore, SecondCopyOnOneDirectorySeesTheDataButWritesNothing) {
    DataDir d("two_copies");
    plat::Log log = QuietLog();
    auto first = plat::OpenDataDirStore(d.dir(), log);
    ASSERT_TRUE(dynamic_cast<SqliteStore*>(first.get()));
    first->SetInt("Stars", 5);
    ASSERT_TRUE(first->Save());

    // The first store must still be alive here, since it is what holds the directory.
    auto second = plat::OpenDataDirStore(d.dir(), log);
    ASSERT_TRUE(dynamic_cast<plat::MemoryStore*>(second.get()));
    EXPECT_NE(Joined(log).find("another copy of Tillomed is using " + d.dir()), std::string::npos) << Joined(log);
    EXPECT_EQ(second->GetInt("Stars"), 5);
    second->SetInt("Stars", 99);
    // The save reports success although it reaches no disk, so the second copy plays on without
    // errors.
    EXPECT_TRUE(second->Save());
    second.reset();
    first.reset();

    // The lock goes with the first copy: the next run owns the directory again.
    log.ClearCaptured();
    auto next = plat::OpenDataDirStore(d.dir(), log);
    ASSERT_TRUE(dynamic_cast<SqliteStore*>(next.get())) << Joined(log);
    // 5 and not 99: the second copy's change ended with it.
    EXPECT_EQ(next->GetInt("Stars"), 5);
}

TEST(SqliteStore, UnusableDirectoryRunsInMemory) {
    DataDir d("unusable");
    WriteFile(d.dir() + "/plain_file", "x");
    plat::Log log = QuietLog();
    // The path runs through a regular file, so the directory cannot be created by any user, root
    // included.
    auto s = plat::OpenDataDirStore(d.dir() + "/plain_file/sub", log);
    ASSERT_TRUE(dynamic_cast<plat::MemoryStore*>(s.get()));
    EXPECT_NE(Joined(log).find("the data directory " + d.dir() + "/plain_file/sub cannot be used"), std::string::npos)
        << Joined(log);
    EXPECT_NE(Joined(log).find("keeps its changes in memory"), std::string::npos);
}

// One record a pipe write, so a report is never torn.
struct Report {
    char what;  // 'B' a save begins, 'D' it completed, 'F' it failed
    int n;
};

// Divisible by three, so that each value type gets ten keys.
constexpr int kKeys = 30;

// Saves 1, 2, 3, ... after the value found, each save rewriting every key, until killed.
[[noreturn]] void SaveForever(const std::string& file, int fd) {
    plat::Log log = QuietLog();
    auto s = SqliteStore::Open(file, log);
    // _exit ends the forked child without running the exit handlers it inherited from the test
    // process. The codes 2, 3 and 4 tell an unopened store, a failed report and a failed save
    // apart in the parent's message.
    if (!s) _exit(2);
    // Continues from the number on disk, so the count grows across rounds; a fresh store reads 0
    // and starts at 1.
    for (int n = s->GetInt("n") + 1;; ++n) {
        s->SetInt("n", n);
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "k" + std::to_string(k);
            // For save 7 the first three keys hold 7, 7.5 and "v7", so a value left over from
            // another save is recognisable in any type.
            if (k % 3 == 0) s->SetInt(key, n);
            if (k % 3 == 1) s->SetFloat(key, float(n) + 0.5f);
            if (k % 3 == 2) s->SetString(key, "v" + std::to_string(n));
        }
        Report b{'B', n}, done{'D', n}, failed{'F', n};
        // Reported before saving, so that no save can reach the disk unannounced.
        if (write(fd, &b, sizeof b) != sizeof b) _exit(3);
        bool ok = s->Save();
        // A kill between the commit and this write leaves B as the last report although the save
        // is complete; the parent allows for that.
        if (write(fd, ok ? &done : &failed, sizeof done) != sizeof done) _exit(3);
        if (!ok) _exit(4);
    }
}

// Every key must belong to the same save.
void ExpectWhole(const plat::Store& s, int n) {
    for (int k = 0; k < kKeys; ++k) {
        std::string key = "k" + std::to_string(k);
        // With no save completed, even one key would be a piece of an unfinished save.
        if (n == 0) {
            ASSERT_FALSE(s.Has(key));
        } else if (k % 3 == 0) {
            ASSERT_EQ(s.GetInt(key), n) << key;
        } else if (k % 3 == 1) {
            ASSERT_EQ(s.GetFloat(key), float(n) + 0.5f) << key;
        } else {
            ASSERT_EQ(s.GetString(key), "v" + std::to_string(n)) << key;
        }
    }
}

TEST(SqliteStore, KilledAtAnyInstantHoldsExactlyTheLastCompletedSave) {
    DataDir d("crash");
    // The fixed seed repeats the same delays on each run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 12000);
    int stored = 0;  // what the store holds after the last kill
    for (int round = 0; round < 300; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // Does not return, so the child never reaches the parent's code below.
            SaveForever(d.file(), fds[1]);
        }
        // The parent must give up its own write end, or the read loop below would never see the
        // end of the pipe and would hang.
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that had already exited keeps its exit status despite the kill, so this catches
        // a failed open, report or save.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the saving child stopped by itself, status "
                                         << status;
        // The child is gone, so reading to the end gets every report it made.
        Report last{0, 0}, r{};
        while (read(fds[0], &r, sizeof r) == sizeof r) last = r;
        close(fds[0]);
        ASSERT_NE(last.what, 'F') << "round " << round << ": save " << last.n << " failed";

        plat::Log log = QuietLog();
        auto s = SqliteStore::Open(d.file(), log);
        ASSERT_TRUE(s);
        ASSERT_TRUE(log.captured().empty()) << "round " << round << ":\n" << Joined(log);
        // If the last report is B for save 8, the file may hold 7 or 8; if it is D for save 8, it
        // must hold 8.
        int n = s->GetInt("n");
        SCOPED_TRACE("round " + std::to_string(round) + ", stored " + std::to_string(n));
        if (last.what == 0) {
            ASSERT_EQ(n, stored);  // killed before its first save began
        } else if (last.what == 'D') {
            ASSERT_EQ(n, last.n);  // killed after a completed save, before the next began
        } else {
            // Killed during save B: the commit either finished or did not.
            ASSERT_TRUE(n == last.n || n == last.n - 1);
        }
        // A later round may never fall back behind what an earlier one found on disk.
        ASSERT_GE(n, stored);
        ASSERT_NO_FATAL_FAILURE(ExpectWhole(*s, n));
        stored = n;
    }
    EXPECT_TRUE(d.Damaged().empty());
    // Guards against an empty pass in which every kill came before a save had completed.
    EXPECT_GT(stored, 0);
}

}  // namespace
