// The store the browser keeps in localStorage, over slots held in a map: every save writes the
// whole key map as one value, and a value that cannot be read starts the game empty with its text
// kept aside, never a lost launch.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/key_map_store.hpp"
#include "platform/log.hpp"

namespace {

// Runs a key map store over in-memory slots that count write attempts and can be told to refuse
// them. The fixture pairs those slots with a quiet, capturing log, so a test can plant text in a
// slot, build a store over it, then check both what was read and what was logged. The slots
// outlive the stores built over them, so a second store over the same slots plays the part of the
// next launch.
class MapSlots : public plat::TextSlots {
public:
    std::optional<std::string> Get(const std::string& name) override {
        auto it = items.find(name);
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
    bool Set(const std::string& name, const std::string& text, std::string& err) override {
        // Counted before the refusal check, so a refused attempt counts as a write too.
        ++writes;
        // A refusal returns before the map is touched, so the slot keeps its earlier value.
        if (!refuse.empty()) {
            err = refuse;
            return false;
        }
        items[name] = text;
        return true;
    }
    std::map<std::string, std::string> items;
    std::string refuse;  // non-empty: every write fails with this reason
    int writes = 0;
};

struct Fixture {
    MapSlots slots;
    plat::Log log;
    Fixture() {
        log.SetCapture(true);
        log.SetQuiet(true);
    }
    // Matches any part of a line, so tests can check a key or reason without spelling out the
    // whole message.
    bool Logged(const std::string& part) const {
        for (auto& l : log.captured())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(KeyMapStore, EverySaveWritesTheWholeMapAsOneValueThatAFreshStoreReadsBack) {
    Fixture f;
    {
        plat::KeyMapStore s(f.slots, f.log);
        s.SetInt("StarsNumber", 3);
        // The lowest int is an edge case: its magnitude, 2147483648, does not fit in an int.
        s.SetInt("Big", INT32_MIN);
        s.SetFloat("Volume", 0.1f);
        s.SetFloat("Odd", 1.0f / 3.0f);
        // JSON has no number for infinity or NaN, so these two need a form of their own in the
        // saved text.
        s.SetFloat("Far", INFINITY);
        s.SetFloat("NotANumber", NAN);
        s.SetString("VremeQuit", "2026-01-01 12:00:00");
        s.SetString("Tricky", "quote \" backslash \\ newline \n snowman \xE2\x98\x83");
        EXPECT_TRUE(f.slots.items.empty()) << "nothing is written before a save";
        ASSERT_TRUE(s.Save());
        s.Delete("Big");
        ASSERT_TRUE(s.Save());
    }
    // The first store is already destroyed here, so a count of two also shows that its destruction
    // wrote nothing.
    EXPECT_EQ(f.slots.writes, 2) << "one write per save";
    EXPECT_EQ(f.slots.items.size(), 1u);
    plat::KeyMapStore again(f.slots, f.log);
    EXPECT_EQ(again.GetInt("StarsNumber"), 3);
    EXPECT_FALSE(again.Has("Big")) << "the second save replaced the first whole";
    EXPECT_EQ(again.GetFloat("Volume"), 0.1f) << "floats come back bit for bit";
    EXPECT_EQ(again.GetFloat("Odd"), 1.0f / 3.0f);
    EXPECT_EQ(again.GetFloat("Far"), INFINITY);
    // NaN never equals itself, hence isnan; the default of 0 makes a missing key fail the check.
    EXPECT_TRUE(std::isnan(again.GetFloat("NotANumber", 0)));
    EXPECT_EQ(again.GetString("VremeQuit"), "2026-01-01 12:00:00");
    EXPECT_EQ(again.GetString("Tricky"), "quote \" backslash \\ newline \n snowman \xE2\x98\x83");
    EXPECT_TRUE(std::holds_alternative<int>(*again.Read("StarsNumber"))) << "types are kept";
    EXPECT_TRUE(f.log.captured().empty());
}

TEST(KeyMapStore, AValueThatCannotBeReadStartsEmptyAndIsKeptUnderTheSecondName) {
    // The last four are valid JSON of the wrong shape: a top-level array, no format number, an
    // unknown format number, and keys held in an array.
    const std::string cases[] = {
        "{\"tillomed\":1,\"keys\":{\"StarsNumber\":[\"int\",3]",  // cut short
        "not json at all",
        "",
        "[1,2,3]",
        "{\"keys\":{}}",
        "{\"tillomed\":2,\"keys\":{}}",  // a later format this build does not know
        "{\"tillomed\":1,\"keys\":[]}",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        Fixture f;
        f.slots.items["tillomed.store"] = text;
        plat::KeyMapStore s(f.slots, f.log);
        EXPECT_TRUE(s.All().empty());
        EXPECT_EQ(f.slots.items["tillomed.store.damaged"], text);
        EXPECT_TRUE(f.Logged("warning: store \"tillomed.store\" cannot be read"));
        EXPECT_TRUE(f.Logged("tillomed.store.damaged"));
        // The game plays on and its next save is readable again.
        s.SetInt("StarsNumber", 1);
        ASSERT_TRUE(s.Save());
        plat::KeyMapStore again(f.slots, f.log);
        EXPECT_EQ(again.GetInt("StarsNumber"), 1);
        EXPECT_EQ(f.slots.items["tillomed.store.damaged"], text) << "the damaged text stays for a grown-up to look at";
    }
}

TEST(KeyMapStore, AnEntryThatCannotBeReadCostsOnlyThatEntry) {
    Fixture f;
    // Two of the six entries survive. 99999999999 is beyond the int limit of 2147483647, "colour"
    // is no known type, 5 is not a type and value pair, and 7 is not a string.
    const std::string text =
        "{\"tillomed\":1,\"keys\":{\"StarsNumber\":[\"int\",4],\"Huge\":[\"int\",99999999999],"
        "\"Odd\":[\"colour\",\"red\"],\"Bare\":5,\"MusicOn\":[\"int\",1],\"Name\":[\"string\",7]}}";
    f.slots.items["tillomed.store"] = text;
    plat::KeyMapStore s(f.slots, f.log);
    EXPECT_EQ(s.GetInt("StarsNumber"), 4);
    EXPECT_EQ(s.GetInt("MusicOn"), 1);
    EXPECT_EQ(s.All().size(), 2u);
    for (const char* bad : {"\"Huge\"", "\"Odd\"", "\"Bare\"", "\"Name\""}) EXPECT_TRUE(f.Logged(bad)) << bad;
    // The whole original text is kept, good entries included, so the rejected ones are not lost at
    // the next save.
    EXPECT_EQ(f.slots.items["tillomed.store.damaged"], text);
}

TEST(KeyMapStore, AWriteTheBrowserRefusesFailsTheSaveAndKeepsTheRunGoing) {
    Fixture f;
    plat::KeyMapStore s(f.slots, f.log);
    s.SetInt("StarsNumber", 2);
    f.slots.refuse = "QuotaExceededError: the quota has been exceeded";
    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(f.Logged("error: store \"tillomed.store\": cannot save (QuotaExceededError"));
    EXPECT_EQ(s.GetInt("StarsNumber"), 2) << "the run keeps its changes in memory";
    // Nothing is set again before the retry, so a failed save must leave the change still waiting
    // to be written.
    f.slots.refuse.clear();
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(plat::KeyMapStore(f.slots, f.log).GetInt("StarsNumber"), 2);
}
