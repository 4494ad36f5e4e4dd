// The loader's quick JSON reader must give exactly what the library's parser gives, number kinds
// included, and leave everything else to the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/registry_json.hpp"

namespace {

using eng::Json;

// Json's == takes 1 and 1u and 1.0 for equal; the loader tells them apart.
// The skim takes what the reader reads, and sees the template shape the tree has.
::testing::AssertionResult SkimAgrees(const std::string& text) {
    Json tree;
    const bool read = eng::ParseJsonQuick(text, eng::kMaxJsonDepth, tree);
    bool shaped = false;
    if (eng::SkimJsonQuick(text, eng::kMaxJsonDepth, shaped) != read)
        return ::testing::AssertionFailure() << "the skim and the reader disagree on reading it";
    if (read && shaped != (tree.is_object() && tree.contains("object") && tree["object"].is_object()))
        return ::testing::AssertionFailure() << "the skim sees another shape";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Same(const Json& a, const Json& b, const std::string& at = "") {
    if (a.type() != b.type()) return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key()) return ::testing::AssertionFailure() << at << ": key " << ia.key();
            if (auto r = Same(ia.value(), ib.value(), at + "/" + ia.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": lengths differ";
        for (size_t i = 0; i < a.size(); ++i)
            if (auto r = Same(a[i], b[i], at + "/" + std::to_string(i)); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float() ? std::memcmp(&a.get_ref<const double&>(), &b.get_ref<const double&>(), sizeof(double)) != 0
                            : a != b)
        return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
    return ::testing::AssertionSuccess();
}

TEST(QuickJson, ReadsEveryDataFileAsTheLibraryDoes) {
    int files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(TILLOMED_ASSET_DIR)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        Json quick;
        ASSERT_TRUE(eng::ParseJsonQuick(ss.str(), eng::kMaxJsonDepth, quick)) << e.path();
        EXPECT_TRUE(Same(quick, Json::parse(ss.str()))) << e.path();
        EXPECT_TRUE(SkimAgrees(ss.str())) << e.path();
        ++files;
    }
    EXPECT_GT(files, 10);
}

TEST(QuickJson, AgreesWithTheLibraryOrLeavesTheTextToIt) {
    // Read alike: number kinds and limits, escapes, UTF-8, repeated keys, spacing.
    for (const char* text :
         {R"({"a": 1, "b": -1, "c": 1.5, "d": -0, "e": 0.0, "f": 1e3, "g": -2.5E-3, "h": 0})",
          "[9999999999999999999, -9223372036854775808, -9223372036854775807, 1234567890123456789]",
          "[1.7976931348623157e308, 4.9e-324, 0.1, 123456789012345678.0]",
          // Decimals near the limits of the short exact reading and just past them.
          "[0.05, -0.35, 12.5e-3, 0.000e9, -0.0, 1e22, 1e23, 9e-22, 9e-23, 1.2345678901234567e2, 12345678901234567890.5]",
          "[9007199254740992.0, 9007199254740993.0, 9007199254740995e1, 0.1e-5, 4.35e+2, 1E-0004, 1e00001]",
          "[[1.5, [2.5, [3.5]], 4.5], [], [[]], {\"a\": [0.25, {\"b\": [0.125]}]}]",
          R"(["", "a\"b\\c\/d\b\f\n\r\t", "caf\u00e9", "\u00c3\u00a9"])",
          "[\"\xc3\xa9\", \"\xe2\x82\xac\", \"\xf0\x9f\x90\xb1\", \"\x7f\"]",
          R"({"k": 1, "k": {"x": [1]}, "k": [2, 3]})",
          " \t\r\n{ \"a\" : [ ] , \"b\" : { } } \n",
          "true", "null", "\"x\"", "-7",
          // Template shapes: the last "object" key counts, and only at the top.
          R"({"object": {}})", R"({"object": []})", R"({"object": {}, "object": 1})",
          R"({"object": 1, "object": {"a": 2}})", R"({"a": {"object": {}}})", R"([{"object": {}}])",
          R"({"objects": {}})", R"({"obj\u0065ct": {}})", R"({"obj\/ect": {}, "object": {"\n": "\t"}})"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(SkimAgrees(text));
        Json quick;
        if (eng::ParseJsonQuick(text, eng::kMaxJsonDepth, quick)) EXPECT_TRUE(Same(quick, Json::parse(text)));
        else EXPECT_NE(std::string(text).find("\\u"), std::string::npos) << "only \\u escapes go to the library";
    }
    // Left to the library, which reads some of them and rejects the rest with its message.
    for (const char* text :
         {"", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "01", "1.", ".5", "-", "1e", "+1", "tru", "nul", "[1 2]",
          "{} {}", "\"a", "\"\x01\"", "\"\\x\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
          "\"\xe2\x82\"", "1e999", "-1e999", "18446744073709551616", "-9223372036854775809",
          "18446744073709551615", "12345678901234567890", "// note\n1", "\xef\xbb\xbf[1]", "NaN", "[\"\\ud83d\\udc31\"]"}) {
        SCOPED_TRACE(text);
        Json quick;
        EXPECT_FALSE(eng::ParseJsonQuick(text, eng::kMaxJsonDepth, quick));
        EXPECT_TRUE(SkimAgrees(text));
    }
    // The depth limit is the loader's: as deep as allowed reads, one more does not.
    std::string deep(eng::kMaxJsonDepth, '['), deeper(eng::kMaxJsonDepth + 1, '[');
    deep += std::string(eng::kMaxJsonDepth, ']');
    deeper += std::string(eng::kMaxJsonDepth + 1, ']');
    Json quick;
    EXPECT_TRUE(eng::ParseJsonQuick(deep, eng::kMaxJsonDepth, quick));
    EXPECT_FALSE(eng::ParseJsonQuick(deeper, eng::kMaxJsonDepth, quick));
    EXPECT_TRUE(SkimAgrees(deep));
    EXPECT_TRUE(SkimAgrees(deeper));
}

}  // namespace

namespace {

// Colours in the data: hex strings of either case with an optional alpha, or lists of 3 or 4.
TEST(DataColours, ReadHexAndListsAndRefuseTheRest) {
    struct Row {
        const char* text;
        bool ok;
        eng::Color expected;
    } rows[] = {
        {R"("#ff8000")", true, {1, 128 / 255.f, 0, 1}},
        {R"("#FF800040")", true, {1, 128 / 255.f, 0, 64 / 255.f}},
        {R"("#0a0B0c")", true, {10 / 255.f, 11 / 255.f, 12 / 255.f, 1}},
        {"[1, 0.5, 0]", true, {1, 0.5f, 0, 1}},
        {"[0.25, 0.5, 0.75, 0.5]", true, {0.25f, 0.5f, 0.75f, 0.5f}},
        {R"("#ff80")", false, {}}, {R"("#gg0000")", false, {}}, {R"("ff8000")", false, {}},
        {R"("#ff8000f")", false, {}}, {R"("#ff 000")", false, {}}, {R"("#+f0000")", false, {}},
        {"[1, 0.5]", false, {}}, {"7", false, {}},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.text);
        eng::Color c;
        std::string err;
        ASSERT_EQ(eng::ParseColor(Json::parse(row.text), c, err), row.ok) << err;
        if (!row.ok) {
            EXPECT_NE(err.find(Json::parse(row.text).dump()), std::string::npos) << err;
            continue;
        }
        EXPECT_FLOAT_EQ(c.r, row.expected.r);
        EXPECT_FLOAT_EQ(c.g, row.expected.g);
        EXPECT_FLOAT_EQ(c.b, row.expected.b);
        EXPECT_FLOAT_EQ(c.a, row.expected.a);
    }
}

}  // namespace
