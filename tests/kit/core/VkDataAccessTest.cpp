/*
 * Runs the data-access layer against real SQLite files in a temporary sandbox. VkBaseDao saves,
 * loads, counts and deletes records keyed by text, by an integer the database assigns, or by row
 * id. The file also covers per-class helper mapping, the storage helpers for arrays and single
 * records, column upgrades, identifier checks, EntityBaseModel keeping its list and table in step,
 * and the database, file and base data sources. SetUp installs a manual-clock main run loop, opens
 * two helpers on separate files and maps the three record classes to the first. Background reads
 * post their results to the main run loop, which waitForMainQueue waits for and drains.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/EntityBaseModel.h"
#include "kit/core/NSArray+VkDB.h"
#include "kit/core/NSObject+VkDB.h"
#include "kit/core/VkBaseDao.h"
#include "kit/core/VkDBDataSource.h"
#include "kit/core/VkFileDataSource.h"
#include "platform/foundation/DiskWrites.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Record.h"
#include "tests/support/TestSandbox.h"

namespace fs = std::filesystem;

namespace {

// Keyed by a text property.
class Book : public pf::Record {
    PF_OBJECT(Book, pf::Record)
};
void Book::declareClass(pf::ClassBuilder<Book>& c) {
    c.field("bookId", "NSString").field("title", "NSString").field("pages", "NSInteger").field("tags", "NSArray");
}

// Keyed by an integer property the database assigns.
class Page : public pf::Record {
    PF_OBJECT(Page, pf::Record)
};
void Page::declareClass(pf::ClassBuilder<Page>& c) { c.field("number", "NSInteger").field("text", "NSString"); }

// Keyed by the row id.
class Note : public pf::Record {
    PF_OBJECT(Note, pf::Record)
};
void Note::declareClass(pf::ClassBuilder<Note>& c) { c.field("text", "NSString"); }

// Builds a Book with its key, title and page count; tags are left unset.
std::shared_ptr<Book> book(std::string id, std::string title, int pages = 1) {
    auto b = std::make_shared<Book>();
    b->set("bookId", pf::Value(id));
    b->set("title", pf::Value(title));
    b->set("pages", pf::Value(pages));
    return b;
}

std::shared_ptr<Note> note(std::string text) {
    auto n = std::make_shared<Note>();
    n->set("text", pf::Value(text));
    return n;
}

class DataAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.emplace("kit2-db");
        root = sandbox->path();
        pf::RunLoop::installMain(std::make_shared<pf::ManualClock>());
        helper = std::make_shared<vk::VkDBHelper>((root / "test.sqlite").string());
        other = std::make_shared<vk::VkDBHelper>((root / "other.sqlite").string());
        for (const pf::Class* c : {&Book::staticClass(), &Page::staticClass(), &Note::staticClass()})
            vk::VkDBHelper::setHelperForClass(*c, helper);
        // Book is keyed by a text property and Page by an integer one. Note gets no key and so is
        // addressed by its row id.
        vk::VkDBHelper::setPrimaryKey(Book::staticClass(), "bookId");
        vk::VkDBHelper::setPrimaryKey(Page::staticClass(), "number");
    }
    void TearDown() override {
        // Classes are unmapped before the helpers are dropped. The sandbox goes last, after both
        // helpers have let go of their database files.
        for (const pf::Class* c : {&Book::staticClass(), &Page::staticClass(), &Note::staticClass()})
            vk::VkDBHelper::setHelperForClass(*c, nullptr);
        helper.reset();
        other.reset();
        sandbox.reset();
    }
    // Runs the main queue until something arrives from the background queue.
    void waitForMainQueue() {
        // Fails the test if no post arrives within the wait, rather than blocking.
        ASSERT_TRUE(pf::RunLoop::main().waitForPost(5.0));
        pf::RunLoop::main().runUntilIdle();
    }

    std::optional<testsupport::TempSandbox> sandbox;
    fs::path root;
    std::shared_ptr<vk::VkDBHelper> helper, other;
};

}  // namespace

TEST_F(DataAccessTest, SaveLoadCountAndDeleteRoundTrip) {
    auto dao = vk::VkBaseDao::daoWithEntityClass(&Book::staticClass());
    ASSERT_TRUE(dao);
    // The dao picks up the helper mapped to its class.
    EXPECT_EQ(dao->globalHelper(), helper);
    // A title holding both kinds of quote must come back exactly as written.
    auto b = book("b1", "It's \"quoted\"", 10);
    b->set("tags", pf::Value(pf::Array{pf::Value("x"), pf::Value(2)}));
    // A save reports success as nullptr and failure as an error object.
    EXPECT_EQ(dao->saveEntity(b), nullptr);
    EXPECT_EQ(dao->saveEntity(book("b2", "Second", 20)), nullptr);

    auto loaded = dao->loadEntityWithKey(pf::Value("b1"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->valueForKey("title").text(), "It's \"quoted\"");
    EXPECT_EQ(loaded->valueForKey("pages").intValue(), 10);
    // The array property comes back as an array with its element types kept: the second element is
    // still the integer 2.
    EXPECT_TRUE(loaded->valueForKey("tags").isArray());
    EXPECT_EQ(loaded->valueForKey("tags").at(1).intValue(), 2);
    EXPECT_TRUE(dao->isExistEntity(loaded));

    EXPECT_EQ(dao->countWithWhere(""), 2);
    // The where text is a SQL condition, and an empty one counts every row.
    EXPECT_EQ(dao->countWithWhere("pages > 15"), 1);
    const pf::Array ordered = dao->loadEntityWithWhere("", "pages DESC");
    ASSERT_EQ(ordered.size(), 2u);
    // "pages DESC" puts b2 (20 pages) before b1 (10 pages).
    EXPECT_EQ(ordered.at(0).as<pf::Object>()->valueForKey("bookId").text(), "b2");

    EXPECT_EQ(dao->deleteEntityWithKey(pf::Value("b1")), nullptr);
    EXPECT_FALSE(dao->loadEntityWithKey(pf::Value("b1")));
    EXPECT_EQ(dao->deleteEntityWithWhere("pages = 20"), nullptr);
    EXPECT_EQ(dao->countWithWhere(""), 0);
}

TEST_F(DataAccessTest, KeysOfTheWrongKindOrShapeFindNothing) {
    auto dao = vk::VkBaseDao::daoWithEntityClass(&Book::staticClass());
    dao->saveEntity(book("5", "five"));
    // Only keys equal to the stored "5" find the row, the integer 5 included. Empty, nil, array
    // and quote-bearing keys find nothing.
    const struct {
        pf::Value key;
        bool found;
    } cases[] = {
        {pf::Value("5"), true},
        {pf::Value(5), true},  // compared by value with the text column's affinity
        {pf::Value(""), false},
        {pf::Value(), false},
        {pf::Value(pf::Array{pf::Value("5")}), false},
        {pf::Value("x' OR '1'='1"), false},
        {pf::Value("5' --"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<bool>(dao->loadEntityWithKey(c.key)), c.found) << c.key.description();
}

TEST_F(DataAccessTest, FailedSavesReportTheRecordsWithCode123123) {
    auto dao = vk::VkBaseDao::daoWithEntityClass(&Book::staticClass());
    auto first = book("a", "A");
    auto duplicate = book("a", "A again");
    // The duplicate key fails while the first record is saved, so one row remains. The error text
    // is the prefix followed by the failed record's description and a space.
    auto err = dao->saveEntityWithArray(pf::Array{pf::Value(first), pf::Value(duplicate)});
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code(), 123123);
    EXPECT_EQ(err->domain(), "[save error] :" + duplicate->description() + " ");
    EXPECT_EQ(dao->countWithWhere(""), 1);

    EXPECT_EQ(dao->saveEntityWithArray(pf::Array{pf::Value(book("b", "B")), pf::Value(book("c", "C"))}), nullptr);
    // An empty batch is also reported as a failure, with the same code.
    auto empty = dao->saveEntityWithArray(pf::Array());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->code(), 123123);

    auto single = dao->saveEntity(book("a", "again"));
    ASSERT_TRUE(single);
    // A single failed save names the record by its description, which begins "<Book: ".
    EXPECT_EQ(single->domain().rfind("[save error] :<Book: ", 0), 0u);
    auto none = dao->saveEntity(nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->domain(), "[save error] :(null)");

    // An empty key addresses no row; the result is not checked.
    auto del = dao->deleteEntity(book("", ""));  // an empty key addresses no row
    // A null delete names the dao's class in the message.
    EXPECT_EQ(dao->deleteEntity(nullptr)->domain(), "[delete error] : Book (null)");
    (void)del;
}

TEST_F(DataAccessTest, EachClassUsesItsOwnDatabase) {
    vk::VkDBHelper::setHelperForClass(Note::staticClass(), other);
    auto bookDao = vk::VkBaseDao::daoWithEntityClass(&Book::staticClass());
    // Saved through a data-access object made for another class: still the note's database.
    EXPECT_EQ(bookDao->saveEntity(note("n")), nullptr);
    // The row lands in the other file, and the Book helper's file never gets a Note table.
    EXPECT_EQ(other->rowCount(Note::staticClass(), ""), 1);
    EXPECT_FALSE(helper->tableExists("Note"));
}

TEST_F(DataAccessTest, IntegerAndRowIdKeysAreAssignedAndFollowTheRecord) {
    auto pages = vk::VkBaseDao::daoWithEntityClass(&Page::staticClass());
    auto p = std::make_shared<Page>();
    p->set("text", pf::Value("hello"));
    // Page's number starts unset. The save gets a value from the database and writes it back into
    // the record, so it is above zero afterwards.
    ASSERT_EQ(pages->saveEntity(p), nullptr);
    const long long number = p->get("number").integerValue();
    EXPECT_GT(number, 0);
    EXPECT_TRUE(pages->loadEntityWithKey(pf::Value(number)));

    auto n = note("first");
    // Note has no key property. The row id from the first save stays with the record, as rowIdOf
    // shows, so the second save updates that row instead of adding one.
    ASSERT_TRUE(helper->saveToDB(*n));
    n->set("text", pf::Value("edited"));
    ASSERT_TRUE(helper->saveToDB(*n));  // updates the same row
    EXPECT_EQ(helper->rowCount(Note::staticClass(), ""), 1);
    auto copy = std::make_shared<Note>();
    // A fresh Note has no row id and so matches no row.
    EXPECT_FALSE(helper->isExistsModel(*copy));
    // The row id read from the record serves as the dao key for a Note.
    auto loaded = vk::VkBaseDao::daoWithEntityClass(&Note::staticClass())->loadEntityWithKey(pf::Value(*vk::VkDBHelper::rowIdOf(*n)));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->valueForKey("text").text(), "edited");
    EXPECT_TRUE(helper->deleteToDB(*loaded));
    EXPECT_EQ(helper->rowCount(Note::staticClass(), ""), 0);
}

TEST_F(DataAccessTest, StorageCategoriesLoadByKeyAndTheNewestHundred) {
    pf::Array notes;
    for (int i = 0; i < 105; ++i) notes.push(pf::Value(note("n" + std::to_string(i))));
    vk::saveAllToDB(notes);
    // The newest records come first, capped at 100. Of n0 to n104, n104 comes first and n5 last,
    // so the five oldest are left out.
    const pf::Array newest = vk::loadFromDBWithClass(Note::staticClass());
    ASSERT_EQ(newest.size(), 100u);
    EXPECT_EQ(newest.at(0).as<pf::Object>()->valueForKey("text").text(), "n104");
    EXPECT_EQ(newest.at(99).as<pf::Object>()->valueForKey("text").text(), "n5");
    // The order clause is the class's key column followed by DESC.
    EXPECT_EQ(vk::primaryKeyAndDESC(Book::staticClass()), "bookId DESC");

    auto dao = vk::VkBaseDao::daoWithEntityClass(&Book::staticClass());
    dao->saveEntity(book("k", "stored", 7));
    auto probe = book("k", "", 0);
    // loadFromDB looks the row up by the record's own key and copies the stored values into its
    // fields.
    vk::loadFromDB(*probe);
    EXPECT_EQ(probe->get("title").text(), "stored");
    EXPECT_EQ(probe->get("pages").intValue(), 7);
    auto missing = book("zz", "mine", 1);
    // With no row for "zz", the record keeps its own values.
    vk::loadFromDB(*missing);
    EXPECT_EQ(missing->get("title").text(), "mine");
}

TEST_F(DataAccessTest, ExistingTablesGainColumnsForNewProperties) {
    // The table starts with only the key column. Making the dao adds the missing property columns
    // in declaration order.
    ASSERT_TRUE(helper->executeUpdate("CREATE TABLE \"Book\" (\"bookId\" TEXT PRIMARY KEY)"));
    auto dao = vk::VkBaseDao::daoWithEntityClass(&Book::staticClass());
    const auto columns = helper->columnsOfTable("Book");
    EXPECT_EQ(columns, (std::vector<std::string>{"bookId", "title", "pages", "tags"}));
    EXPECT_EQ(dao->saveEntity(book("x", "X", 3)), nullptr);
}

TEST_F(DataAccessTest, IdentifiersAreCheckedAndQuoted) {
    // Accepted names start with a letter or underscore and go on with ASCII letters, digits or
    // underscores. Spaces, quotes, semicolons, a leading digit and non-ASCII letters are refused.
    for (const char* good : {"Book", "_x1", "a_b"}) EXPECT_TRUE(vk::VkDBHelper::isValidIdentifier(good)) << good;
    for (const char* bad : {"", "1a", "a b", "a\"b", "a;DROP", "a'b", "é"})
        EXPECT_FALSE(vk::VkDBHelper::isValidIdentifier(bad)) << bad;
    // Embedded double quotes are doubled inside the surrounding pair.
    EXPECT_EQ(vk::VkDBHelper::quoteIdentifier("a\"b"), "\"a\"\"b\"");
    // An invalid table name yields no columns.
    EXPECT_TRUE(helper->columnsOfTable("x; DROP TABLE Book").empty());
    // One bad column name makes the whole call report failure.
    EXPECT_FALSE(helper->addColumns("Book", {"ok", "bad name"}));
}

TEST_F(DataAccessTest, EntityModelKeepsListAndDatabaseInStep) {
    auto model = vk::EntityBaseModel::modelWithClass(Note::staticClass());
    // The model takes the helper mapped to its class.
    EXPECT_EQ(model->dbHelper, helper);
    int changes = 0;
    // The observer counts changes to the array property. Each successful add or insert fires it
    // once, so two adds and one insert give 3.
    model->addKeyObserver("array", [&](pf::Object&, std::string_view, const pf::Value&, const pf::Value&) { ++changes; });
    model->addObject(note("a"));
    model->addObject(note("b"));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(model->insertObject(note("first"), 0));
    // With 3 objects, index 9 is past the end. The refused insert and the refused remove change
    // neither the list, the table nor the count.
    EXPECT_FALSE(model->insertObject(note("far"), 9));
    EXPECT_FALSE(model->removeObjectAtIndex(3));
    EXPECT_EQ(model->array.size(), 3u);
    EXPECT_EQ(helper->rowCount(Note::staticClass(), ""), 3);
    EXPECT_EQ(changes, 3);

    // Removing index 0 drops "first" and removing the last drops "b", which leaves "a" in both the
    // list and the table.
    EXPECT_TRUE(model->removeObjectAtIndex(0));
    EXPECT_TRUE(model->removeLastObject());
    EXPECT_EQ(helper->rowCount(Note::staticClass(), ""), 1);
    EXPECT_EQ(model->array.at(0).as<pf::Object>()->valueForKey("text").text(), "a");
    EXPECT_TRUE(model->removeLastObject());
    // On an empty list, removeLastObject returns false.
    EXPECT_FALSE(model->removeLastObject());
    EXPECT_EQ(helper->rowCount(Note::staticClass(), ""), 0);
}

namespace {

// A delegate whose methods are registered by selector name. Each method logs which one ran, and
// the error method logs "error:nil" when its error argument is nil.
class Listener : public pf::Object {
    PF_OBJECT(Listener, pf::Object)
public:
    std::vector<std::string> calls;
    pf::Value lastData;
};
void Listener::declareClass(pf::ClassBuilder<Listener>& c) {
    c.method("dataSource:didGetData:", [](Listener& l, pf::Args a) {
         l.calls.push_back("data");
         l.lastData = a[1];
     })
        .method("dataSource:error:", [](Listener& l, pf::Args a) {
            l.calls.push_back(a[1].isNil() ? "error:nil" : "error");
        })
        .method("news_dataSource:didGetData:", [](Listener& l, pf::Args a) {
            l.calls.push_back("news");
            l.lastData = a[1];
        });
}

}  // namespace

TEST_F(DataAccessTest, DatabaseDataSourceDeliversTwentyRecordsOnTheMainQueue) {
    pf::Array notes;
    for (int i = 0; i < 25; ++i) notes.push(pf::Value(note("n" + std::to_string(i))));
    vk::saveAllToDB(notes);
    auto listener = std::make_shared<Listener>();
    auto source = vk::VkDBDataSource::dbDataSourceWithDelegate(listener, &Note::staticClass());
    EXPECT_EQ(source->offset, 0);
    // The defaults read 20 rows from offset 0, so 20 of the 25 notes arrive.
    EXPECT_EQ(source->count, 20);
    source->startGetData();
    waitForMainQueue();
    ASSERT_EQ(listener->calls, (std::vector<std::string>{"data"}));
    EXPECT_EQ(listener->lastData.count(), 20u);

    // With a filter set, the result goes to the method named with the filter and an underscore in
    // front. Offset 20 leaves 5 rows.
    source->filter = "news";
    source->offset = 20;
    source->startGetData();
    waitForMainQueue();
    EXPECT_EQ(listener->calls.back(), "news");
    EXPECT_EQ(listener->lastData.count(), 5u);

    // The listener has no sports_ method, so no call is logged, though the main queue still
    // receives a post.
    source->filter = "sports";  // not answered: nothing
    source->startGetData();
    waitForMainQueue();
    EXPECT_EQ(listener->calls.size(), 2u);
}

TEST_F(DataAccessTest, DataSourceWithoutAResultReportsAnErrorWithoutObject) {
    auto listener = std::make_shared<Listener>();
    // With no entity class there is no result, and the error call carries a nil error.
    auto source = vk::VkDBDataSource::dbDataSourceWithDelegate(listener, nullptr);
    source->startGetData();
    waitForMainQueue();
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"error:nil"}));
}

namespace {
class CountingModel : public vk::VkBaseModel {
public:
    int data = 0, errors = 0;
    pf::Value last;
    // These override the base model's callbacks under its spelling, and each one only counts.
    void dateGetData(const std::shared_ptr<vk::VkBaseDataSource>&, const pf::Value& v) override {
        ++data;
        last = v;
    }
    void dateGetGetError(const std::shared_ptr<vk::VkBaseDataSource>&, const std::shared_ptr<vk::VkError>&) override {
        ++errors;
    }
};
}  // namespace

TEST_F(DataAccessTest, FileDataSourceReadsItsCacheAndRefusesKeysLeavingIt) {
    auto listener = std::make_shared<Listener>();
    auto source = vk::VkFileDataSource::fileDataSourceWithDelegate(listener, "news");
    // The entry is put in the cache under the source's key before the read, and it is delivered as
    // bytes.
    source->fileCache->setObject(pf::Value("cached text"), pf::Value("news"));
    source->startGetData();
    waitForMainQueue();
    ASSERT_EQ(listener->calls, (std::vector<std::string>{"data"}));
    EXPECT_EQ(std::string(listener->lastData.bytes().begin(), listener->lastData.bytes().end()), "cached text");

    // A missing entry, a key that climbs out of the cache folder, one that goes into a subfolder,
    // and an empty key each end in an error call with a nil error.
    for (const char* key : {"missing", "../news", "a/b", ""}) {
        source->fileKey = key;
        source->startGetData();
        waitForMainQueue();
        EXPECT_EQ(listener->calls.back(), "error:nil") << key;
    }
}

TEST_F(DataAccessTest, BaseModelLoadsEntryOneOnlyForADataSource) {
    auto model = std::make_shared<CountingModel>();
    model->fileCache = vk::VkFileCache::create("model-test");
    auto source = std::make_shared<vk::VkBaseDataSource>();
    // A value that is not a data source is ignored. With a data source the model reads cache entry
    // "1", which is still absent, so across both calls a single error arrives.
    model->loadDataWith(pf::Value("not a data source"));
    model->loadDataWith(pf::Value(source));
    waitForMainQueue();
    EXPECT_EQ(model->errors, 1);
    // Once entry "1" exists, the same call delivers data.
    model->fileCache->setObject(pf::Value("x"), pf::Value("1"));
    model->loadDataWith(pf::Value(source));
    waitForMainQueue();
    EXPECT_EQ(model->data, 1);
}

// Reads on the background queue that make what they read from when it is missing (a cache's
// folder, the database's file) count as disk writes from the ask: held at the gate, each is
// pending at once, and a wait returns only once what it made is there. (A read queued after a
// test's sandbox had gone made its folder in the next test's sandbox.)
TEST_F(DataAccessTest, ReadsThatMakeTheirFilesCountAsDiskWritesFromTheAsk) {
    auto listener = std::make_shared<Listener>();
    auto fileSource = vk::VkFileDataSource::fileDataSourceWithDelegate(listener, "news");
    // Each reader gets its own cache folder, so each case has a path that does not exist yet.
    fileSource->fileCache = vk::VkFileCache::create("source-reads");
    auto model = std::make_shared<CountingModel>();
    model->fileCache = vk::VkFileCache::create("model-reads");
    auto dbSource = vk::VkDBDataSource::dbDataSourceWithDelegate(listener, &Note::staticClass());
    // With the dao made now, closing the helper and removing the file leaves a read that has to
    // make the file anew.
    dbSource->dao = vk::VkBaseDao::daoWithEntityClass(&Note::staticClass());  // opens the database here
    helper->close();
    fs::remove(root / "test.sqlite");
    const fs::path caches = root / "Library" / "Caches";
    struct Case {
        const char* reader;
        std::function<void()> ask;
        fs::path made;
    };
    const Case cases[] = {
        {"file data source", [&] { fileSource->startGetData(); }, caches / "source-reads"},
        {"model", [&] { model->loadDataWith(pf::Value(fileSource)); }, caches / "model-reads"},
        {"database data source", [&] { dbSource->startGetData(); }, root / "test.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        {
            // While the writers are held they cannot run. Right after the ask, exactly one write
            // is pending and nothing has been made yet, until the wait lets it through.
            testsupport::HeldDiskWriters held;
            c.ask();
            EXPECT_EQ(pf::DiskWrites::pending(), 1u) << "counted from the ask";
            EXPECT_FALSE(fs::exists(c.made));
            ASSERT_TRUE(pf::DiskWrites::waitUntilIdle(10));
            EXPECT_TRUE(fs::exists(c.made));
        }
        // Drains the read's delivery, so the next case starts with an empty main queue.
        waitForMainQueue();  // the read's result
    }
}
