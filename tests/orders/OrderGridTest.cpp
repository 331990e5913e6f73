// The order grid: ticks, sub-rows, select-first-N, zebra rows, the picture column and its
// thumbnails, the first and last row buttons, the reveal buttons and the menus.
#include <QApplication>
#include <QCoreApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>

#include "OrderFixture.h"
#include "support/EventLoop.h"
#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"
#include "orders/Thumbnails.h"
#include "platform/vcl/DBGridEh.h"

namespace {

using namespace std::chrono_literals;
using ordertest::Names;
using ordertest::OrderPage;

class OrderGrid : public OrderPage {
protected:
    // Locate makes the order the current record, which the click handler then works on; column 0
    // is the tick column. A failed ASSERT leaves only this helper, not the calling test.
    void ClickTick(const std::string& orderNo) {
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", orderNo));
        Form1->DBGridEh1CellClick(Form1->DBGridEh1->Columns()->Items(0));
    }
    // Gives the mark held in the grid's buffer, to be compared with Ticked, which reads the file.
    int BufferGid(const std::string& orderNo) {
        return Form1->MemTableEh1->Lookup("订单号", {orderNo}, "gid").ToDouble();
    }
    // Asks the view's model directly, with rows counted from 0, so a cell can be checked without
    // painting it.
    QVariant Cell(int row, int column, int role) {
        QAbstractItemModel* model = Form1->DBGridEh1->View()->model();
        return model->data(model->index(row, column), role);
    }
};

TEST_F(OrderGrid, TheTickColumnShowsATickBoxAndAClickTicksTheOrder) {
    ChooseTab(0);
    EXPECT_TRUE(Cell(0, 0, Qt::DisplayRole).toString().isEmpty()) << "no raw gid number";
    // The mark is drawn as a decoration, which is why the cell's text has to be empty.
    EXPECT_FALSE(Cell(0, 0, Qt::DecorationRole).isNull());

    ClickTick("A1");
    ClickTick("A2");
    EXPECT_EQ(Ticked(), (Names{"A1", "A2"}));
    EXPECT_EQ(BufferGid("A1"), 1);
    // A second click takes the tick off again, both in the file and in the buffer.
    ClickTick("A2");
    EXPECT_EQ(Ticked(), (Names{"A1"}));
    EXPECT_EQ(BufferGid("A2"), 0);

    // Ticks are the database's: they stay through a new search.
    Form1->SpeedButton22->Click();
    EXPECT_EQ(BufferGid("A1"), 1);
}

TEST_F(OrderGrid, TheTimeTheWaybillNumberAndTheBuyerShowWhole) {
    // A Pinduoduo template's name, a Pinduoduo order number, a refused refund and a landline beside
    // the mobile too; the numbers of three parcels and the phones show on the row's two lines.
    const std::string pddOrderNo = "231211-372020123456789";
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set 快递单号='YT8972498468123', "
                     "昵称='pdd899390436', pay_time='2023-12-11 23:59:58', 快递='拼多多圆通电子面单', "
                     "电话='0-571-88886666 13800000002', 退款='已拒绝', 订单号='" +
                         pddOrderNo + "' where 订单号='A1'");
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set 快递单号='YT8972498468123 YT8972498468124 YT8972498468125', 退款='已拒绝' "
                     "where 订单号='A2'");
    // Whether a text fits depends on the column widths, so the window gets a fixed size first.
    Form1->SetBounds(0, 0, 1024, 768);
    ChooseTab(0);
    for (const std::string& orderNo : {pddOrderNo, std::string("A2")}) {
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", orderNo));
        // RecNo counts from 1, the model's rows from 0.
        const int row = Form1->MemTableEh1->RecNo() - 1;
        // Column 4 holds the refund state and column 8 the waybill numbers, as the checks further
        // down rely on; a change to the grid's columns means new numbers here.
        for (const int column : {1, 3, 4, 6, 7, 8, 15}) {
            // An empty cell would have no tooltip either, so the check below proves something only
            // for cells with text.
            EXPECT_FALSE(Cell(row, column, Qt::DisplayRole).toString().isEmpty()) << orderNo << " " << column;
            // A cut text would show whole only in its tooltip.
            EXPECT_FALSE(Cell(row, column, Qt::ToolTipRole).isValid())
                << orderNo << " " << Cell(row, column, Qt::DisplayRole).toString().toStdString();
        }
    }
    // A refund's state reads on one line, not broken over two.
    const QTableView& view = *Form1->DBGridEh1->View();
    // The margins are taken off first, because only the rest of the column's width is left for the
    // text.
    EXPECT_GE(view.columnWidth(4) - Form1->DBGridEh1->CellTextMargins(),
              view.fontMetrics().horizontalAdvance(QString::fromUtf8("已拒绝")));
    // Five parcels' numbers are more than the two lines hold: the tooltip shows them whole.
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set 快递单号='YT8972498468123 YT8972498468124 YT8972498468125 "
                     "YT8972498468126 YT8972498468127' where 订单号='A2'");
    // Choosing the tab again reads the changed line from the file. Each number has 15 characters,
    // so five with their spaces make 79, against 47 for the three that still fitted.
    ChooseTab(0);
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", "A2"));
    EXPECT_TRUE(Cell(Form1->MemTableEh1->RecNo() - 1, 8, Qt::ToolTipRole).isValid());
}

// The file's row changed after the list read it: a merge joined it to A1 as a line, another
// station ticked it, or it is gone. A tick writes only over the mark the grid shows; otherwise the
// row keeps what the file holds, and the grid shows that.
TEST_F(OrderGrid, ATickWritesOnlyOverTheMarkTheGridShows) {
    const struct {
        const char* name;
        const char* meanwhile;
        // What the file must hold after the click; an empty list means the row is gone.
        qlktest::Rows stored;
    } cases[] = {
        {"a merge made it a line",
         "update shou set gid=3, tid=(select tid from shou where 订单号='A1') "
         "where 订单号='A2'",
         {{"3"}}},
        {"ticked by another station", "update shou set gid=1 where 订单号='A2'", {{"1"}}},
        {"deleted", "delete from shou where 订单号='A2'", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case before, including the tid that the merge changed. An update can't bring
        // back a deleted row, so the deleting case has to stay last.
        qlktest::Execute(folder_.OrderDb(), "update shou set gid=0, tid='A2' where 订单号='A2'");
        ChooseTab(0);
        ASSERT_EQ(BufferGid("A2"), 0);
        // From here the buffer still shows 0 while the file has moved on, which is the state the
        // click has to cope with.
        qlktest::Execute(folder_.OrderDb(), c.meanwhile);
        // The click means to turn 0 into 1. Where another station already wrote 1, the mark must
        // stay 1 and not be switched off.
        ClickTick("A2");
        const qlktest::Rows stored = qlktest::Query(folder_.OrderDb(), "select gid from shou where 订单号='A2'");
        EXPECT_EQ(stored, c.stored);
        if (!stored.empty()) {
            EXPECT_EQ(BufferGid("A2"), std::stoi(stored[0][0])) << "the grid shows the file's mark";
        } else {
            // A row missing from the file has to leave the grid too, not stay with an old mark.
            EXPECT_FALSE(Form1->MemTableEh1->Locate("订单号", "A2"));
        }
        // The click settles the difference without asking or telling the user.
        EXPECT_TRUE(program_.Dialogs().Messages().empty());
    }
}

TEST_F(OrderGrid, AMergedLineCannotBeTickedAndADoubleClickOnlyOpensItInTheGrid) {
    ChooseTab(0);
    ClickTick("A3b");
    EXPECT_EQ(BufferGid("A3b"), 3);
    // The double click depends on the selected column as well as on the current record, so both
    // are set; column 0 is the tick column.
    Form1->DBGridEh1->SetSelectedIndex(0);
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", "A3b"));
    Form1->DBGridEh1DblClick(Form1->DBGridEh1);
    // The buffer goes from 3 to 2 while the file keeps 3: opening a line is a matter of display
    // and is never stored.
    EXPECT_EQ(BufferGid("A3b"), 2);
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select gid from shou where 订单号='A3b'"), (qlktest::Rows{{"3"}}));
    EXPECT_TRUE(Form1->DBGridEh1->ReadOnly()) << "a merged line is never edited";
}

TEST_F(OrderGrid, TheSelectBoxTicksTheFirstRowsOfTheListOrAllOfIt) {
    // Adds 30 orders, B10 to B39, paid at 10:10 to 10:39 on the last day of the range, so the
    // higher the number, the nearer the top of the list.
    qlktest::Execute(
        folder_.OrderDb(),
        "with recursive n(i) as (select 10 union all select i+1 from n where i<39) "
        "insert into shou (tid, 订单号, orderno, ordercount, gid, statu, 快单打印, 货单打印, 已发货, refound,"
        " pay_time, paytime, creatime) select 'B'||i, 'B'||i, 1, 1, 0, '等待发货', 0, 0, 0, 0,"
        " '2023-12-11 10:'||i||':00', '2023-12-11 10:'||i||':00', '2023-12-11 10:'||i||':00' from n");
    // A8 lies outside the list's time range, so its tick shows whether the box touches orders that
    // aren't listed.
    qlktest::Execute(folder_.OrderDb(), "update shou set gid=1 where 订单号='A8'");
    Form1->SpeedButton22->Click();
    // The 30 new orders and six lines of the fixture, among them the merged line A3b.
    ASSERT_EQ(Listed().size(), 36u);

    Form1->ComboBox16->SetItemIndex(0);  // 20
    Form1->CheckBox1->SetChecked(true);
    Names newest;
    // Counts down from B39 to B20, which makes 20 names.
    for (int i = 39; i > 19; --i) newest.push_back("B" + std::to_string(i));
    std::sort(newest.begin(), newest.end());
    // Ticked returns its names sorted, so A8 goes in at its sorted place; adding it at the end
    // would fail the comparison.
    newest.insert(std::lower_bound(newest.begin(), newest.end(), "A8"), "A8");
    EXPECT_EQ(Ticked(), newest) << "the 20 newest, in list order";
    EXPECT_EQ(BufferGid("B39"), 1);

    Form1->ComboBox16->SetItemIndex(5);  // 全部
    Form1->CheckBox1->SetChecked(false);
    EXPECT_EQ(Ticked(), (Names{"A8"})) << "orders outside the list keep their ticks";
    Form1->CheckBox1->SetChecked(true);
    // Of the 36 listed rows A3b can't be ticked, which leaves 35; A8 from outside the list makes
    // 36 again.
    EXPECT_EQ(Ticked().size(), 36u) << "every head and unmerged line of the list, and A8";
    EXPECT_EQ(BufferGid("A3b"), 3);
}

// 选择/取消 stands over the tick column's title, with rows in the list and with none, where the
// record numbers take no room.
TEST_F(OrderGrid, TheSelectBoxStaysOverTheTickColumnWithRowsOrNone) {
    Form1->SetBounds(0, 0, 1024, 768);
    Form1->Show();
    QTableView* view = Form1->DBGridEh1->View();
    QHeaderView* titles = view->horizontalHeader();
    // Tells whether the box's centre lies strictly inside the first column's title. The box's
    // geometry is given in its parent's coordinates, so the title's corner is mapped to that same
    // panel before they are compared.
    auto overTickTitle = [&] {
        // Lets pending layout work finish, so the positions are the current ones.
        QCoreApplication::processEvents();
        QWidget* panel = Form1->CheckBox1->Widget()->parentWidget();
        const QPoint centre = Form1->CheckBox1->Widget()->geometry().center();
        // mapTo needs the panel to be an ancestor of the titles; sectionViewportPosition takes
        // sideways scrolling into account.
        const QPoint from = titles->mapTo(panel, QPoint(titles->sectionViewportPosition(0), 0));
        return centre.x() > from.x() && centre.x() < from.x() + titles->sectionSize(0) && centre.y() > from.y() &&
               centre.y() < from.y() + titles->height();
    };
    ChooseTab(0);
    EXPECT_TRUE(overTickTitle()) << "with rows";
    Search("买家ID", "没有这个买家");
    ASSERT_TRUE(Listed().empty());
    EXPECT_TRUE(overTickTitle()) << "with none";
    // Choosing 全部 lifts the search, so the rows come back and the box must find its place once
    // more.
    Search("买家ID", "全部");
    EXPECT_TRUE(overTickTitle()) << "with rows again";
    Form1->Hide();
}

TEST_F(OrderGrid, ZebraRowsAndThePictureColumn) {
    TDBGridEh& grid = *Form1->DBGridEh1;
    Form1->ZebraBox->SetChecked(true);
    EXPECT_EQ(grid.EvenRowColor(), 12577513);
    Form1->ZebraBox->SetChecked(false);
    EXPECT_EQ(grid.EvenRowColor(), 16513529);

    // Taken before the picture column changes it, as the height to which the grid must return.
    const int height = grid.RowHeight();
    Form1->PictureBox->SetChecked(true);
    TColumnEh* picture = grid.Columns()->FindColumnByName("pic");
    ASSERT_NE(picture, nullptr);
    // The column is inserted at place 10, which pushes 品名 to 11; code that addresses later columns
    // by number has to allow for the shift.
    EXPECT_EQ(picture->Index(), 10);
    EXPECT_EQ(grid.Columns()->Items(11)->FieldName(), "品名");
    EXPECT_EQ(grid.RowHeight(), TCustomForm::s(80));
    Form1->PictureBox->SetChecked(false);
    EXPECT_EQ(grid.Columns()->FindColumnByName("pic"), nullptr);
    EXPECT_EQ(grid.RowHeight(), height);
    // A second round shows that the remembered height is still the plain one and not the taller
    // height of the picture rows.
    Form1->PictureBox->SetChecked(true);
    Form1->PictureBox->SetChecked(false);
    EXPECT_EQ(grid.RowHeight(), height);
}

// A one-colour picture file's bytes.
std::string PictureBytes(QColor colour) {
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps colours exactly, which the later check for a red value of 255 needs; JPEG could
    // shift them.
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST_F(OrderGrid, ThumbnailsAreFetchedOnceUnderTheirOwnNameAndDrawnInTheirCells) {
    auto& server = program_.Server();
    // Only the red picture gets a scripted reply. Nothing is scripted for missing.jpg, so its
    // fetch fails, and both outcomes are covered in one run.
    server.Script("/img/red.jpg_sum.jpg",
                  qlktest::FakeReply{.body = PictureBytes(Qt::red), .contentType = "image/png"});
    qlktest::Query(folder_.OrderDb(), "update shou set pic=? where 订单号='A1'", {server.Url("/img/red.jpg")});
    qlktest::Query(folder_.OrderDb(), "update shou set pic=? where 订单号='A2'", {server.Url("/img/missing.jpg")});
    Form1->SpeedButton22->Click();
    Form1->Show();
    Form1->SetBounds(0, 0, 1280, 760);  // wider than the test screen, which the shown window first fits
    Form1->PictureBox->SetChecked(true);
    QTableView* view = Form1->DBGridEh1->View();
    // Grabbing paints the view, picture cells included, and so sets off the fetches.
    view->grab();
    QElapsedTimer waited;
    waited.start();
    // Events have to run while waiting, or finished fetches couldn't be delivered; after ten
    // seconds the loop gives up and the assertion below reports it.
    while (Form1->Thumbnails->Busy() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(Form1->Thumbnails->Busy());

    EXPECT_TRUE(std::filesystem::exists(folder_.File("pic/red.jpg_sum.jpg")));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("pic/red.jpg"))) << "the detail window's name stays free";
    const int column = Form1->DBGridEh1->Columns()->FindColumnByName("pic")->Index();
    // The picture column may lie outside the visible part, where the grab below would not show it.
    // Row 0 is expected to be A1, which has the red picture.
    view->scrollTo(view->model()->index(0, column));
    const QImage shown = view->grab().toImage();
    const QRect cell = view->visualRect(view->model()->index(0, column));
    ASSERT_TRUE(cell.isValid());
    // The cell's rectangle is in viewport coordinates, but the grabbed image covers the whole view
    // with its titles, so the point has to be mapped.
    const QPoint centre = view->viewport()->mapTo(view, cell.center());
    EXPECT_NE(Form1->Thumbnails->Find(server.Url("/img/red.jpg")), nullptr);
    EXPECT_EQ(shown.pixelColor(centre).red(), 255);
    // Leaves room for small changes from scaling and drawing, while still ruling out a white or
    // grey cell.
    EXPECT_LT(shown.pixelColor(centre).green(), 40);

    // Painting again would ask again if the cache forgot a result, so the request counts below
    // must still be 1.
    view->grab();
    QApplication::processEvents();
    EXPECT_EQ(server.RequestsTo("/img/red.jpg_sum.jpg").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/img/missing.jpg_sum.jpg").size(), 1u) << "a failed picture is not asked again";
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
}

TEST(ThumbnailNames, KeepThePictureNameAndAskForTheThumbnailOverPlainHttp) {
    using qlk::orders::ThumbnailAddress;
    using qlk::orders::ThumbnailFileName;
    // The file name is the last part of the address plus "_sum.jpg"; the address keeps its path
    // and changes only from https to http.
    EXPECT_EQ(ThumbnailFileName("https://img.example.com/bao/i1/TB1x.jpg"), "TB1x.jpg_sum.jpg");
    EXPECT_EQ(ThumbnailAddress("https://img.example.com/bao/i1/TB1x.jpg"),
              "http://img.example.com/bao/i1/TB1x.jpg_sum.jpg");
    // Backslashes separate parts as slashes do, so only b.png is left of the name and the file
    // can't land outside the picture folder.
    EXPECT_EQ(ThumbnailFileName("http://x/a\\..\\b.png"), "b.png_sum.jpg");
    // A last part of ".." or nothing at all gives an empty name, meaning there is no file to
    // store.
    EXPECT_EQ(ThumbnailFileName("http://x/.."), "");
    EXPECT_EQ(ThumbnailFileName("http://x/"), "");
}

// The cache ends (the order page closes, the program ends) while a picture server stalls: the
// fetch is stopped and waited for; a worker that will not stop in time is left to end on its own
// and never touches the cache that is gone.
TEST(ThumbnailCache, ItsEndStopsAStalledFetchAndWaitsOnlyBriefly) {
    // With 3000 ms the stopped worker has time to end; with 0 the cache gives up on it at once,
    // which forces the case of a worker that outlives its cache.
    for (const int waitMs : {3000, 0}) {
        SCOPED_TRACE("stop wait " + std::to_string(waitMs) + " ms");
        qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
        qlktest::LogCapture log(folder.Path());
        qlktest::FakeHttpServer server;
        // The delay is far longer than the stop wait, so the fetch can end only by being stopped.
        server.Script("/img/slow.jpg_sum.jpg", qlktest::FakeReply{.body = "never in time", .delay = 30s});
        // The wait is static and so shared by all caches; it is set before the cache is made and
        // put back after its end.
        qlk::orders::ThumbnailCache::SetStopWait(std::chrono::milliseconds(waitMs));
        {
            qlk::orders::ThumbnailCache cache(folder.File("pic"), 80);
            int loaded = 0;
            cache.OnLoaded = [&] { ++loaded; };
            // Find answers at once with null and leaves the fetch to the worker.
            EXPECT_EQ(cache.Find(server.Url("/img/slow.jpg")), nullptr);
            // Waits until the request has reached the server, so that the cache really ends in the
            // middle of a fetch and not before it began.
            ASSERT_TRUE(qlktest::RunEventsUntil([&] { return !server.RequestsTo("/img/slow.jpg_sum.jpg").empty(); }));
        }
        qlk::orders::ThumbnailCache::SetStopWait(std::chrono::milliseconds(3000));
        // Both sides are booleans: the log must have the line when the wait was 0 and must not
        // have it when it was 3000.
        EXPECT_EQ(log.Contains("the thumbnail worker did not stop within"), waitMs == 0) << log.Text();
        // A worker left to itself delivers its empty result to no one, just after its stopped
        // fetch is logged.
        EXPECT_TRUE(qlktest::RunEventsUntil([&] { return log.Contains("product thumbnail slow.jpg_sum.jpg"); }))
            << log.Text();
        // The condition is never true, so this simply runs events for 100 ms and gives a late
        // result the chance to arrive before the file check.
        qlktest::RunEventsUntil([] { return false; }, 100);
        EXPECT_FALSE(std::filesystem::exists(folder.File("pic/slow.jpg_sum.jpg")));
    }
}

TEST_F(OrderGrid, FirstAndLastRowButtonsTakeTurns) {
    ChooseTab(0);
    // Only one of the two buttons is of use at a time: going to the last row hides this one, and
    // going back to the first shows it again.
    Form1->LastRowButton->Click();
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), Form1->MemTableEh1->RecordCount());
    EXPECT_FALSE(Form1->LastRowButton->Visible());
    Form1->FirstRowButton->Click();
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), 1);
    EXPECT_TRUE(Form1->LastRowButton->Visible());
}

TEST_F(OrderGrid, TheMainWindowOpensWithTheInputInTheGrid) {
    Form1->Hide();
    // The focus is moved away while the window is hidden, so the check passes only if showing the
    // window puts it in the grid.
    Form1->ComboBox7->SetFocus();
    Form1->Show();
    QApplication::processEvents();
    EXPECT_TRUE(Form1->DBGridEh1->Focused());
}

TEST_F(OrderGrid, RevealButtonsAndMenuCommandsAppearOnceTheirCommandsExist) {
    TColumnEh* address = Form1->DBGridEh1->Columns()->FindColumnByName("地址");
    Form1->DBGridEh1->SetSelectedIndex(address->Index());
    // Entering a column decides whether its button shows, so the handler is called again after
    // every change of command or shop.
    Form1->DBGridEh1ColEnter(Form1->DBGridEh1);
    EXPECT_FALSE(address->EditButton()->Visible());
    address->EditButton()->OnClick = [](TObject*) {};
    // This shop is entered with lb 淘宝, so with a command assigned its addresses can be revealed.
    Form1->DBLookupComboboxEh1->SetKeyValue("店'A");
    Form1->DBGridEh1ColEnter(Form1->DBGridEh1);
    EXPECT_TRUE(address->EditButton()->Visible());
    Form1->DBLookupComboboxEh1->SetKeyValue("admin");  // lb 线下
    Form1->DBGridEh1ColEnter(Form1->DBGridEh1);
    EXPECT_FALSE(address->EditButton()->Visible()) << "the local shop has nothing to reveal";

    Form1->N9->OnClick = [](TObject*) {};
    Form1->N10->OnClick = nullptr;  // a command not built
    // Opening the menu sets which items are enabled, by whether each has a command; a change made
    // later shows only at the next opening.
    Form1->PopupMenu2->OnPopup(Form1->PopupMenu2);
    EXPECT_TRUE(Form1->N9->Enabled());
    EXPECT_FALSE(Form1->N10->Enabled());

    // A command that only presses another follows that one.
    Form1->N29->OnClick = [](TObject*) {};
    Form1->SpeedButton12->OnClick = nullptr;
    Form1->PopupMenu2->OnPopup(Form1->PopupMenu2);
    EXPECT_FALSE(Form1->N29->Enabled());
    Form1->SpeedButton12->OnClick = [](TObject*) {};
    Form1->PopupMenu2->OnPopup(Form1->PopupMenu2);
    EXPECT_TRUE(Form1->N29->Enabled());
}

TEST_F(OrderGrid, TheSmsButtonSaysTheRightIsMissing) {
    // The answer is prepared before the click, because the message comes up while the click is
    // still being handled.
    program_.Dialogs().AnswerMessage();
    Form1->SmsButton->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Names{"您没有发送短信的权限！"}));
}

}  // namespace
