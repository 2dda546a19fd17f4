// The task card and its two-cards-a-row grid, as the task list and the home tab show them.
#include "tasks/TaskClasses.h"
#include "tasks/TaskCollectionViewCell.h"
#include "tasks/TaskRecords.h"
#include "tests/app/AppFixture.h"

namespace taskstest {
namespace {

using tasks::TaskCardGrid;
using tasks::TaskCollectionViewCell;

// Builds one task record with the four keys a card reads; the picture defaults to an empty Value.
std::shared_ptr<tasks::TaskDetailModel> task(const pf::Value& id, const pf::Value& typeId, const pf::Value& award,
                                              const pf::Value& picture = pf::Value()) {
    auto t = pf::make<tasks::TaskDetailModel>();
    t->set("id", id);
    t->set("typeid", typeId);
    t->set("award_count", award);
    t->set("picurl", picture);
    return t;
}

// Runs without launching the app; only the card, the grid and a root view controller are used.
class TaskCardTest : public apptest::AppTest {
protected:
    void SetUp() override {
        tasks::registerTaskClasses();
        AppTest::SetUp();
        // Type names for ids 1 and 2; any other type id shows the fallback name in the cases
        // below.
        app::Utility::setSaveTaskTypeList(pf::Value(pf::Array{
            pf::Value(tasks::TaskTypeModel::withIdName("1", "关注任务")),
            pf::Value(tasks::TaskTypeModel::withIdName("2", "下载任务")),
        }));
        root = pf::make<pf::UIViewController>();
        ui().setRoot(root);
    }
    std::vector<TaskCollectionViewCell*> cardsOf(pf::UIView& cell) {
        // Only the direct subviews of the cell that are task cards.
        std::vector<TaskCollectionViewCell*> out;
        for (const auto& sub : cell.subviews())
            if (auto* card = dynamic_cast<TaskCollectionViewCell*>(sub.get())) out.push_back(card);
        return out;
    }
    std::shared_ptr<pf::UIViewController> root;
};

TEST_F(TaskCardTest, CardTexts) {
    struct Case {
        pf::Value typeId;
        pf::Value award;
        const char* type;
        const char* prize;
    };
    // Type ids "9" and the number 7 have no stored name, so both take the fallback; numeric awards
    // print as written, 30 as "30" and 0.5 as "0.5".
    const Case cases[] = {
        {"2", "50", "任务类型：下载任务", "奖励50金币"},
        {"1", 30, "任务类型：关注任务", "奖励30金币"},  // a number where a text is declared
        {"9", 0.5, "任务类型：其他任务", "奖励0.5金币"},
        {7, "1", "任务类型：其他任务", "奖励1金币"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prize);
        auto card = TaskCollectionViewCell::loadFromXib();
        ASSERT_TRUE(card);
        card->setModelNew(pf::Value(task("1", c.typeId, c.award)));
        EXPECT_EQ("做任务", card->taskStatus.lock()->text());
        EXPECT_EQ(c.type, card->taskType.lock()->text());
        EXPECT_EQ(c.prize, card->taskPrize.lock()->text());
    }
    // No record leaves the card as it was.
    auto card = TaskCollectionViewCell::loadFromXib();
    // An empty Value.
    card->setModelNew(pf::Value());
    EXPECT_EQ("", card->taskStatus.lock()->text());
}

TEST_F(TaskCardTest, CardPictureComesFromPicurl) {
    auto card = TaskCollectionViewCell::loadFromXib();
    card->setModelNew(pf::Value(task("1", "1", "5", server.url("/images/task2.jpg"))));
    // The picture loads from the fake server; the fixture is 640 pixels wide.
    ASSERT_TRUE(waitUntil([&] { return card->img.lock()->image() != nullptr; }));
    EXPECT_EQ(640, card->img.lock()->image()->pixelWidth());
}

TEST_F(TaskCardTest, GridGeometry) {
    // Two cards a row, rounded up: 3 tasks give 2 rows, 21 give 11.
    for (auto [tasks, rows] : {std::pair{0, 0}, {1, 1}, {2, 1}, {3, 2}, {20, 10}, {21, 11}})
        EXPECT_EQ(static_cast<std::size_t>(rows), TaskCardGrid::rowCount(static_cast<std::size_t>(tasks))) << tasks;
    // Each card is (width - 30) / 2 wide at y 5: on 375 that is 172.5, the right card at 10 +
    // 172.5 + 10 = 192.5; on 320, 145 at 165; on 414, 192 at 212.
    EXPECT_EQ(pf::CGRect(10, 5, 172.5, 144), TaskCardGrid::cardFrame(0, 375));
    EXPECT_EQ(pf::CGRect(192.5, 5, 172.5, 144), TaskCardGrid::cardFrame(1, 375));
    EXPECT_EQ(pf::CGRect(165, 5, 145, 144), TaskCardGrid::cardFrame(1, 320));
    EXPECT_EQ(pf::CGRect(212, 5, 192, 144), TaskCardGrid::cardFrame(1, 414));
}

// The reward shows whole on every screen width: the font steps down where the card is narrow,
// and stays as designed where the text fits.
TEST_F(TaskCardTest, RewardFitsTheCardOnEveryScreenWidth) {
    struct Case {
        double screenWidth;
        const char* award;
        bool designSize;  // the interface file's size is kept
    };
    const Case cases[] = {
        {320, "10", true},    {320, "200", false},   {320, "1000", false}, {320, "100000", false},
        {375, "200", true},   {375, "10000000", false}, {414, "1000", true},
    };
    // One cell for every case, so fillRow must replace the previous case's card.
    auto cell = pf::make<pf::UITableViewCell>(pf::UITableViewCellStyle::Default, TaskCardGrid::kCellIdentifier);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + " " + c.award);
        pf::Array list{pf::Value(task("a", "1", c.award))};
        TaskCardGrid::fillRow(*cell, list, 0, c.screenWidth, nullptr);
        auto cards = cardsOf(*cell);
        ASSERT_EQ(1u, cards.size());
        auto prize = cards[0]->taskPrize.lock();
        // The width the prize text needs in the label's own font.
        const pf::CGSize text = pf::measureText(prize->text(), *prize->font(), 0);
        EXPECT_LE(text.width, prize->bounds().width());
        EXPECT_LE(prize->bounds().maxX(), cards[0]->taskStatus.lock()->frame().x()) << "clear of the status badge";
        // The design size is 13 points; the cases mark where it stays.
        EXPECT_EQ(c.designSize, prize->font()->pointSize() == 13) << prize->font()->pointSize();
        EXPECT_TRUE(prize->font()->isBold());
    }
    // Past the smallest size the text is cut rather than shrunk to nothing.
    EXPECT_EQ(TaskCollectionViewCell::kSmallestPrizeSize,
              TaskCollectionViewCell::prizeFontSize("奖励100000000000金币", *pf::UIFont::boldSystemFontOfSize(13), 13, 73));
}

TEST_F(TaskCardTest, RowsShowTheirTwoTasksAndTheRightCardOpensItsTask) {
    // Three tasks: row 0 shows a and b, row 1 shows c alone.
    pf::Array list{pf::Value(task("a", "1", "1")), pf::Value(task("b", "2", "2")), pf::Value(task("c", "1", "3"))};
    auto cell = pf::make<pf::UITableViewCell>(pf::UITableViewCellStyle::Default, TaskCardGrid::kCellIdentifier);
    cell->setFrame({0, 100, 375, TaskCardGrid::kRowHeight});
    root->view()->addSubview(cell);
    std::vector<std::size_t> opened;
    auto open = [&](std::size_t index) { opened.push_back(index); };

    TaskCardGrid::fillRow(*cell, list, 0, 375, open);
    auto cards = cardsOf(*cell);
    ASSERT_EQ(2u, cards.size());
    EXPECT_EQ(cell->subviews().size(), 2u);  // nothing else stays in the row
    EXPECT_EQ("奖励1金币", cards[0]->taskPrize.lock()->text());
    EXPECT_EQ("奖励2金币", cards[1]->taskPrize.lock()->text());
    // Each card is rounded, clipped and bordered.
    EXPECT_EQ(4, cards[1]->layer()->cornerRadius());
    EXPECT_TRUE(cards[1]->clipsToBounds());
    EXPECT_EQ(0.5, cards[1]->layer()->borderWidth());
    advance(0.1);
    // Card identifiers use the task's index in the list, so the right card of row 0 is task.card.1
    // and opens index 1.
    ASSERT_TRUE(driver().tapId("task.card.1"));
    EXPECT_EQ(std::vector<std::size_t>{1}, opened);

    // The same cell reused for the last row: one card, the third task, in the left place.
    TaskCardGrid::fillRow(*cell, list, 1, 375, open);
    cards = cardsOf(*cell);
    ASSERT_EQ(1u, cards.size());
    EXPECT_EQ(1u, cell->subviews().size());
    EXPECT_EQ("奖励3金币", cards[0]->taskPrize.lock()->text());
    EXPECT_EQ(TaskCardGrid::cardFrame(0, 375), cards[0]->frame());
    advance(0.1);
    // Reused for row 1, the left card is index 2.
    ASSERT_TRUE(driver().tapId("task.card.2"));
    EXPECT_EQ((std::vector<std::size_t>{1, 2}), opened);
}

}  // namespace
}  // namespace taskstest
