#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kit/core/VkCommon.h"
#include "platform/runtime/Record.h"
#include "tests/support/TestSandbox.h"

namespace fs = std::filesystem;
using vk::VkCommon;
using vk::VkRange;

// The cases show the rules. Components compare as numbers (9 is less than 10), and leading zeros
// do not count (1.02 equals 1.2). An extra component makes a version newer, letter suffixes order
// as text, and the empty string is older than "1".
TEST(VkCommonText, VersionComparison) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.9", "1.10", -1}, {"1.10", "1.9", 1},  {"1.0", "1.0", 0},   {"2.0.1", "2.0", 1},
        {"1.02", "1.2", 0},  {"1.2a", "1.2b", -1}, {"", "1", -1},      {"10", "9", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VkCommon::compareVersionFromOldVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(VkCommonText, MarkerScanTable) {
    //                      0         1         2         3
    //                      0123456789012345678901234567890123456
    const std::string text = "[a] x [b] MARK [c] y [d]";
    // A worked example for op 1: MARK starts at 10, the last "[" before it is at 6 and the first
    // "]" after it is at 17, so 6 through 17 gives {6, 12}. Op 2 takes "[c]" at 15 and op 3 takes
    // "[b]" at 6, each of length 3.
    const struct {
        int op;
        std::int32_t from;
        std::string start, end, mark;
        VkRange expected;
    } cases[] = {
        // start before or at the mark, end after it: from the last "[" before MARK to the next "]"
        {1, 0, "[", "]", "MARK", {6, 12}},
        // both after the mark
        {2, 0, "[", "]", "MARK", {15, 3}},
        // both before the mark
        {3, 0, "[", "]", "MARK", {6, 3}},
        {3, 7, "[", "]", "MARK", {}},  // the start found lies after the scan position's "[": none before MARK
        {1, 0, "[", "]", "NONE", {}},
        {4, 0, "[", "]", "MARK", {}},
        {1, -1, "[", "]", "MARK", {}},
        {1, 99, "[", "]", "MARK", {}},
        {1, 0, "", "]", "MARK", {}},
        // operation 3 where the start found overlaps the mark
        {3, 0, "K [", "]", "MARK [", {}},
    };
    for (const auto& c : cases) {
        // An unknown operation, a position outside the text and an empty start marker all give an
        // empty range.
        const VkRange r = VkCommon::rangeOfString(text, c.from, c.start, c.end, c.mark, c.op);
        EXPECT_EQ(r, c.expected) << "op " << c.op << " from " << c.from << " mark " << c.mark << " got " << r.location
                                 << "+" << r.length;
    }
    EXPECT_FALSE(VkCommon::rangeOfString(text, 0, "[", "]", 1).found());

    // Positions and lengths count UTF-16 units, as the platform's strings do.
    const std::string wide = "中文😀 <b>v</b><b>w</b>";
    // In UTF-16, each of the two Han characters takes one unit and the emoji takes two. That puts
    // the space at 4 and the first "<b>" at 5, and "<b>v</b>" is 8 units long.
    EXPECT_EQ(VkCommon::rangeOfString(wide, 0, "<b>", "</b>", "<b>", 1), (VkRange{5, 8}));
    // Starting at 6, inside the first element, finds the second element at 5 + 8 = 13.
    EXPECT_EQ(VkCommon::rangeOfString(wide, 6, "<b>", "</b>", "<b>", 1), (VkRange{13, 8}));
    // The text is 21 units long, so 22 lies past its end.
    EXPECT_FALSE(VkCommon::rangeOfString(wide, 22, "<b>", "</b>", "<b>", 1).found());
    EXPECT_EQ(VkCommon::rangeArrayOfString(wide, 0, "<b>", "</b>", "<b>", 1).size(), 2u);
    // Position 6 skips the first element's value and reads "w" from the second element.
    EXPECT_EQ(VkCommon::getValueInANonAttributeXMLNode(wide, "b", 6), "w");
}

TEST(VkCommonText, RepeatedScanWalksEveryElement) {
    const std::string text = "<i>1</i><i>22</i><i>333</i>";
    std::vector<std::size_t> lengths;
    // The scan starts at 17, the third element, yet all three elements come back in document
    // order. The callback sees each length: "<i>1</i>" is 8, "<i>22</i>" is 9 and "<i>333</i>" is
    // 10.
    const auto ranges = VkCommon::rangeArrayOfString(text, 17, "<i>", "</i>", "<i>", 1,
                                                     [&](std::size_t, std::size_t length) { lengths.push_back(length); });
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0], (VkRange{0, 8}));
    EXPECT_EQ(ranges[2], (VkRange{17, 10}));
    EXPECT_EQ(lengths, (std::vector<std::size_t>{8, 9, 10}));
}

TEST(VkCommonText, XmlCursorWalksAndStartsOver) {
    const std::string xml = "<r><name>first</name><x a=\"1\">no</x><name>second</name></r>";
    EXPECT_EQ(VkCommon::getValueInANonAttributeXMLNode(xml, "name", 0), "first");
    // A position of -1 continues after the previous call's match. Once past the last "name", the
    // next -1 call starts over at the first one.
    EXPECT_EQ(VkCommon::getValueInANonAttributeXMLNode(xml, "name", -1), "second");
    EXPECT_EQ(VkCommon::getValueInANonAttributeXMLNode(xml, "name", -1), "first");
    EXPECT_EQ(VkCommon::getValueInANonAttributeXMLNode(xml, "x", 0), std::nullopt);  // has attributes
    EXPECT_EQ(VkCommon::getValueInANonAttributeXMLNode(xml, "missing", -1), std::nullopt);
    // An empty element yields an empty string, not nullopt.
    EXPECT_EQ(VkCommon::getValueInANonAttributeXMLNode("<a></a>", "a", 0), "");
}

TEST(VkCommonText, RegexQuotingAndEscapes) {
    const std::string text = "tel 138-0000 and 139-1111, 中文 140-2";
    EXPECT_EQ(VkCommon::analyseString(text, "1[0-9]{2}-[0-9]{4}"), (std::vector<std::string>{"138-0000", "139-1111"}));
    const auto ranges = VkCommon::analyseStringToRange(text, "\\p{Han}+");
    ASSERT_EQ(ranges.size(), 1u);
    // Counting UTF-16 units, the Han run starts at 27 and spans 2. Separately, "140-2" has too few
    // digits to match the phone pattern above.
    EXPECT_EQ(ranges[0], (VkRange{27, 2}));
    // An invalid pattern gives an empty result.
    EXPECT_TRUE(VkCommon::analyseStringToRange(text, "([unclosed").empty());
    // Each single quote is doubled, so two quotes become four.
    EXPECT_EQ(VkCommon::StringForSQL("it's"), "it''s");
    EXPECT_EQ(VkCommon::StringForSQL("''"), "''''");
    EXPECT_EQ(VkCommon::replaceUnicode("\\u4e2d\\u6587"), "中文");
}

TEST(VkCommonPaths, KindsAndFolders) {
    const testsupport::TempSandbox sandbox("kit2-paths");
    const std::string root = sandbox.path();
    // Kind 1 is the Documents folder under the sandbox. Kinds 0 and 5 give nullopt, and so does
    // kind 3 for a resource that is not there.
    EXPECT_EQ(VkCommon::dataFilePath("a.txt", 1), root + "/Documents/a.txt");
    EXPECT_TRUE(VkCommon::dataFilePath("a.txt", 2).value_or("").ends_with("/a.txt"));
    EXPECT_EQ(VkCommon::dataFilePath("a.txt", 0), std::nullopt);
    EXPECT_EQ(VkCommon::dataFilePath("a.txt", 5), std::nullopt);
    EXPECT_EQ(VkCommon::dataFilePath("surely-missing-resource.png", 3), std::nullopt);
    EXPECT_EQ(VkCommon::dataFileLibPrefPath(), root + "/Library/Preference");
    EXPECT_EQ(VkCommon::dataFileLibCachePath("c"), root + "/Library/Caches/c");
    EXPECT_EQ(VkCommon::dataFileTmpPath(), root + "/Library/tmp");
    EXPECT_EQ(VkCommon::dataFileDocPath("d"), root + "/Documents/d");
    // The path builders only build strings; the folders are not created.
    EXPECT_FALSE(fs::exists(root + "/Library/Preference"));  // nothing created
    VkCommon::printUsedAndFreeMemoryWithMark("test");
}

namespace {

class Profile : public pf::Record {
    PF_OBJECT(Profile, pf::Record)
};
void Profile::declareClass(pf::ClassBuilder<Profile>& c) {
    c.field("name", "NSString").field("age", "NSInteger").field("city", "NSString");
}

// Opens its own connection on each call, so no handle is held while updateTable works on the file.
int schemaVersion(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const int v = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return v;
}

void exec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

}  // namespace

TEST(VkCommonDatabase, TableColumnUpgradeOnARealFile) {
    const testsupport::TempFolder folder("kit2-upgrade");
    const fs::path dir = folder.path();
    const std::string path = (dir / "db.sqlite").string();
    Profile profile;  // name, age, city
    struct Case {
        const char* table;
        const char* columns;
        int added;  // each added column moves the schema version once
    };
    // Profile has 3 properties. Wide's 4 columns exceed that, so the table is left alone. Same's 3
    // columns and Profile's 1 each gain age and city, which is 2 additions.
    const Case cases[] = {
        // More columns than the record has properties: left as it is, though age and city lack one.
        {"Wide", "\"name\" TEXT, \"a\" TEXT, \"b\" TEXT, \"c\" TEXT", 0},
        // As many columns as properties, or fewer: the missing ones are added.
        {"Same", "\"name\" TEXT, \"a\" TEXT, \"b\" TEXT", 2},
        {"Profile", "\"name\" TEXT", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // All tables share one file, so the schema version keeps rising across cases; each case
        // compares against its own starting value.
        exec(path, ("CREATE TABLE \"" + std::string(c.table) + "\" (" + c.columns + ")").c_str());
        const int before = schemaVersion(path);
        EXPECT_TRUE(VkCommon::updateTable(c.table, path, profile));
        EXPECT_EQ(schemaVersion(path), before + c.added);
    }

    // Complete now: nothing runs.
    const int complete = schemaVersion(path);
    EXPECT_TRUE(VkCommon::updateTable("Profile", path, profile));
    EXPECT_EQ(schemaVersion(path), complete);

    EXPECT_FALSE(VkCommon::updateTable("Missing", path, profile));
    // A table name that carries SQL is refused.
    EXPECT_FALSE(VkCommon::updateTable("Profile'; DROP TABLE Profile; --", path, profile));
    EXPECT_FALSE(VkCommon::updateTable("Profile", (dir / "none.sqlite").string(), profile));
    // A missing database file is not created by the failed attempt.
    EXPECT_FALSE(fs::exists(dir / "none.sqlite"));
}
