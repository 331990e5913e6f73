/*
 * Reads sold orders out of the seller centre's web pages with two browsers and writes them to the
 * order file. The first browser gets past login to the sold list, which yields the order ids. The
 * second opens one detail page at a time, and each page that is stored leads to the next
 * navigation. ListState, StopRequested and CurrentOrder carry the run from one browser event to
 * another, so they are set before the step that relies on them. After the last order FinishRun
 * widens the date range if needed, starts the merge and closes the window.
 */
#include "download/Unit19.h"

#include "contents/MergeThread.h"
#include "contents/domain/ListContents.h"
#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "download/domain/DownloadRules.h"
#include "download/domain/SellerPages.h"
#include "platform/data/ADO.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"

TForm19* Form19 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// Shown both for a list page without its total and for a detail page that could not be parsed.
const char* const kPageChanged = "因网页格式变动无法获取订单信息，请在基础设置中获取授权使用接口下载订单！";
const char* const kReading = "正在下载订单...如不成功再次下载即可或在基础设置中获取授权快速下载";

std::string First13(const std::string& text) { return text.substr(0, 13); }

}  // namespace

SellerCentreSites SellerCentreSites::FromDeploy() {
    const DeploySettings deploy = Deploy();
    SellerCentreSites sites;
    sites.listBase = deploy.Address("web", "sellercentre");
    // Falls back to the list's base when the settings give no detail base, so listBase has to be
    // read first.
    sites.detailBase = deploy.Value("web", "orderdetail", sites.listBase);
    sites.login = deploy.Address("web", "login");
    sites.sellerHome = deploy.Address("web", "sellerhome");
    sites.cdnLabel = deploy.Value("web", "cdnlabel", "qlkcdn");
    sites.browserDownload = deploy.Address("web", "browserdownload");
    return sites;
}

// The query is appended as it is, right after "auctionStatus=", so it must begin with that value
// and bring further parameters already escaped. The base is joined without a separator and has to
// end in a slash.
std::string SellerCentreSites::SoldListAddress(const std::string& query) const {
    return listBase +
           "trade/itemlist/list_sold_items.htm?action=itemlist/SoldQueryAction&event_submit_do_query=1&auctionStatus=" +
           query;
}

std::string SellerCentreSites::DetailAddress(const std::string& orderNo) const {
    return detailBase + "trade/detail/trade_order_detail.htm?biz_order_id=" + qlk::download::AddressPart(orderNo);
}

TForm19::TForm19(TComponent* owner) : TForm(owner) {
    SetName("Form19");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    qlk::core::SetDesignSize(this, 1000, 700);
    Panel2 = Place<TPanel>(this, this, "Panel2", 0, 0, 1000, 30);
    Panel2->SetAlign(alTop);
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, Panel2, "SpeedButton2", "开始下载", 8, 2, 90, 26);
    // Shares its place with SpeedButton1; the handlers show one and hide the other, so the seller
    // sees either start or stop.
    SpeedButton2->SetVisible(false);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, Panel2, "SpeedButton1", "停止下载", 8, 2, 90, 26);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel2, "SpeedButton4", "×", 952, 2, 40, 26);
    CppWebBrowser2 = Place<TCppWebBrowser>(this, this, "CppWebBrowser2", 0, 30, 17, 670);
    CppWebBrowser2->SetAlign(alLeft);
    CppWebBrowser1 = Place<TCppWebBrowser>(this, this, "CppWebBrowser1", 17, 30, 983, 670);
    CppWebBrowser1->SetAlign(alClient);
    // The overlay hides the list browser whatever the window's size, and takes its clicks.
    Panel1 = PlaceHidden<TPanel>(this, this, "Panel1", 0, 30, 1000, 670);
    Panel1->SetAlign(alClient);
    Panel1->SetColor(clBtnFace);
    Panel3 = Place<TPanel>(this, Panel1, "Panel3", 300, 250, 400, 120);
    // Wrapping before the caption: the status keeps the box's width and grows downwards.
    Label3 = Place<TLabel>(this, Panel3, "Label3", 16, 16, 368, 40);
    Label3->SetWordWrap(true);
    Label3->SetCaption("正在读取订单...");
    Label2 = PlaceCaptioned<TLabel>(this, Panel3, "Label2", "已读取订单数量：", 16, 64, 120, 20);
    Label1 = Place<TLabel>(this, Panel3, "Label1", 140, 64, 200, 20);
    Label4 = PlaceCaptioned<TLabel>(this, Panel3, "Label4", "点此下载IE11浏览器", 16, 92, 200, 20);
    Label4->Font()->SetStyle(fsUnderline);
    Label4->SetCursor(crHandPoint);

    OnShow = [this](TObject* s) { FormShow(s); };
    OnHide = [this](TObject* s) { FormHide(s); };
    CppWebBrowser1->OnBeforeNavigate2 = [this](TObject* s, const std::string& url, bool& cancel) {
        CppWebBrowser1BeforeNavigate2(s, url, cancel);
    };
    CppWebBrowser1->OnDocumentComplete = [this](TObject* s, const std::string& url) {
        CppWebBrowser1DocumentComplete(s, url);
    };
    CppWebBrowser2->OnDocumentComplete = [this](TObject* s, const std::string& url) {
        CppWebBrowser2DocumentComplete(s, url);
    };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    Panel2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel2MouseDown(s, b, sh, x, y);
    };
    Panel2->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel2MouseUp(s, b, sh, x, y);
    };
    Label4->OnClick = [this](TObject* s) { Label4Click(s); };
    Sites = SellerCentreSites::FromDeploy();
}

void TForm19::FormShow(TObject*) {
    // 下载 asked the jobs' table just before.
    if (!turn_) turn_ = Form1->RunSession().Writers.TryBegin(qlk::core::OrderJob::Download);
    // An earlier run leaves ListState at -1 or StopRequested at 1, and with either value the
    // browser handlers would ignore the new run's pages.
    StopRequested = 0;
    ListState = 0;
    SetBounds(0, 0, Screen->Width(), Screen->Height() - s(39));
    Panel3->SetLeft((Width() - Panel3->Width()) / 2);
    Panel3->SetTop((Height() - Panel3->Height()) / 2);
    SpeedButton4->SetLeft(Panel2->Width() - s(48));
    Label1->Hide();
    Label2->Hide();
    Panel1->Show();
}

// Gives the turn back when the window closes before its run is done. After FinishRun the turn is
// already released and this releases it once more.
void TForm19::FormHide(TObject*) { turn_.Release(); }

// After a stop, or once the list is taken (ListState -1), navigation of the list browser is
// cancelled, which keeps the list page in place for SpeedButton2Click to read again. Before that,
// the login page puts the overlay up, and the seller's home page is swapped for the sold list.
void TForm19::CppWebBrowser1BeforeNavigate2(TObject*, const std::string& url, bool& cancel) {
    if (StopRequested == 1 || ListState == -1) {
        cancel = true;
        return;
    }
    const std::string head = First13(url);
    if (head == First13(Sites.login)) {
        Label1->Hide();
        Label2->Hide();
        Label3->SetCaption(kReading);
        Panel1->Show();
    } else if (head == First13(Sites.sellerHome)) {
        cancel = true;
        CppWebBrowser1->Navigate(Sites.SoldListAddress(SoldListQuery));
    }
}

void TForm19::CppWebBrowser1DocumentComplete(TObject*, const std::string& url) {
    using namespace qlk::download;
    // ListState counts completed pages from 0 and becomes -1 once a list is taken, so later
    // completions are dropped here.
    if (ListState < 0) return;
    if (const std::string& html = CppWebBrowser1->DocumentHtml(); !html.empty()) ListHtml = qlk::gbk::FromUtf8(html);
    ++ListState;
    ListHead = qlk::gbk::Sub(ListHtml, 1, 20000);
    ListPageKind kind = RecognisePage(ListHead, Sites.cdnLabel);
    // A page that looks like a list but lies outside listBase counts as unrecognised, so no order
    // ids are taken from it.
    if (kind == ListPageKind::List && !OnSite(url, Sites.listBase)) {
        qlk::os::Log("web reader: a list page off the seller centre's site was not read");
        kind = ListPageKind::Unrecognised;
    }
    // Judges the first completed page only: a login page is uncovered so the seller can sign in,
    // and other pages that are no list are reported. Later ones end quietly at the check further
    // down.
    if (ListState == 1 && kind != ListPageKind::List) {
        if (kind == ListPageKind::Login) {
            Panel1->Hide();
        } else {
            Label3->SetCaption("因网页格式变动或IE浏览器未正确安装获取失败，请在基础设置中获取授权使用接口下载订单！");
            Label4->Show();
        }
        return;
    }
    if (qlk::gbk::FindBytes(ListHead, "tb-beacon-aplus") > 0) {
        Label1->Hide();
        Label2->Hide();
        Label3->SetCaption("正在统计订单数量...\r\n（如因网页变动无法获取请设置使用接口获取）");
        Panel1->Show();
    }
    if (kind != ListPageKind::List || StopRequested != 0) return;
    SpeedButton1->Show();
    SpeedButton2->Hide();
    Label1->Hide();
    Label2->Hide();
    Label3->SetCaption(kReading);
    Panel1->Show();
    // Closes the list phase before the message boxes and the first detail navigation, so another
    // completion cannot start the reading over from order 1.
    ListState = -1;

    const SoldList list = ReadSoldList(ListHtml);
    // The page is held as GBK bytes, so the Chinese text searched for is converted from UTF-8
    // first. A missing total alone does not end the run: after the message, the ids that were
    // found are still read.
    if (list.totalFound) {
        TotalOrders = list.total;
    } else if (qlk::gbk::FindBytes(ListHead, qlk::gbk::FromUtf8("您当前使用的浏览器是旧版")) > 0) {
        Label3->SetCaption("IE浏览器版本过低或未正确安装！");
        Label4->Show();
        return;
    } else {
        ShowMessage(kPageChanged);
    }
    OrderIds = list.orderIds;
    OrderFlags = list.orderFlags;
    GoodsCodes = list.goodsCodes;
    // CurrentOrder counts from 1, so its id is OrderIds[CurrentOrder - 1]. GoodsIndex counts from
    // 0 and is carried on from order to order through GoodsCodes.
    CurrentOrder = 1;
    GoodsIndex = 0;
    if (OrderIds.empty()) {
        Label3->SetCaption("未找到订单！");
        return;
    }
    // The qualified name is needed because the member OrdersToRead hides the function inside this
    // class.
    OrdersToRead = qlk::download::OrdersToRead(list);
    Label1->SetCaption("1 / " + TotalOrders);
    Label1->Show();
    Label2->Show();
    CppWebBrowser2->Navigate(Sites.DetailAddress(OrderIds.front()));
}

// One link of the detail chain: check that the page is the awaited order's, store it, then open
// the next. If WriteDetailOrder fails, nothing navigates further and the chain ends at that order.
void TForm19::CppWebBrowser2DocumentComplete(TObject*, const std::string& url) {
    if (StopRequested == 1 || CurrentOrder < 1 || CurrentOrder > static_cast<int>(OrderIds.size())) return;
    Label1->SetCaption(std::to_string(CurrentOrder) + " / " + TotalOrders);
    // A frame, a page the reader has already left or one of another site is not the order awaited.
    if (!qlk::download::IsDetailPageOf(url, Sites.detailBase, OrderIds[CurrentOrder - 1])) return;
    DetailHtml = qlk::gbk::FromUtf8(CppWebBrowser2->DocumentHtml());
    if (!WriteDetailOrder()) return;
    // Set before FinishRun, which parses the payment time from text and depends on the date
    // formats in force.
    qlk::core::SetProgramDateFormats();
    if (CurrentOrder >= OrdersToRead) {
        FinishRun(LastPayTime);
        return;
    }
    // Advanced before navigating, because the completion handler compares the arriving page with
    // the id at CurrentOrder - 1. After order 1 it becomes 2, and OrderIds[1] is opened and
    // awaited.
    ++CurrentOrder;
    CppWebBrowser2->Navigate(Sites.DetailAddress(OrderIds[CurrentOrder - 1]));
}

// Parses DetailHtml and stores the current order's rows. False means a message was shown and
// neither GoodsIndex nor LastPayTime was moved on.
bool TForm19::WriteDetailOrder() {
    using namespace qlk::download;
    const int index = CurrentOrder - 1;
    // The flag list may be shorter than the id list; an order without a flag gets 0.
    DetailInputs inputs{OrderIds[index], index < static_cast<int>(OrderFlags.size()) ? OrderFlags[index] : 0,
                        &GoodsCodes, GoodsIndex};
    // An empty document becomes a refusal as well, so it is logged and reported on the same path
    // as a page with a missing part.
    const DetailPage page = DetailHtml.empty() ? DetailPage{"页面内容", {}, {}} : ParseDetailPage(DetailHtml, inputs);
    if (!page.refusal.empty()) {
        qlk::os::Log("订单详情页缺少" + page.refusal + "，订单 " + OrderIds[index] + " 未写入");
        ShowMessage(kPageChanged);
        return false;
    }
    TForm1& main = *Form1;
    const qlk::contents::ContentsOptions options = main.ContentsOptionsShown();
    const qlk::contents::GoodsCatalogue catalogue =
        main.ADOQuery4->Active() ? qlk::contents::CatalogueOf(*main.ADOQuery4) : qlk::contents::GoodsCatalogue();
    try {
        OrderStore store(main.ADOConnection2->DatabaseFile());
        // The rows already stored for this order are read and handed to the mapping in the same
        // step that writes the new ones, so reading an order again takes its stored rows into
        // account.
        store.Step([&] {
            const std::vector<OrderRow> rows = MapDetailPage(
                page, OrderIds[index], store.RowsOf(OrderIds[index]),
                [&](OrderRow& row) { return qlk::contents::ComposeRowLine(row, options, catalogue); },
                [&](const std::vector<OrderRow>& order) {
                    return qlk::contents::ComposeOrderText(order, options, catalogue);
                });
            for (const OrderRow& row : rows) store.Write(row);
        });
        store.Commit();
    } catch (const std::exception& error) {
        qlk::os::LogSwallowed("网页订单写入", error);
        ShowMessage("订单保存失败，已停止读取订单！请检查订单文件后再试。");
        return false;
    }
    GoodsIndex = inputs.goodsIndex;
    LastPayTime = page.payTime;
    return true;
}

// Ends a complete run. If the last order read was paid before the picker's start, the start moves
// to the day before that payment: with a start of 2024-03-08 and a payment on 2024-03-05 14:20, it
// becomes 2024-03-04. A payment time that does not parse leaves the range alone.
void TForm19::FinishRun(const std::string& lastPayTime) {
    TForm1& main = *Form1;
    // Taken before the picker changes, since this is the day text to be replaced in the SQL.
    const std::string startDay = FormatDateTime("yyyy-MM-dd", main.DateTimePicker1->Date());
    TDateTime paid;
    if (TryStrToDateTime(lastPayTime, paid) && main.DateTimePicker1->DateTime().Val > paid.Val) {
        main.DateTimePicker1->SetDateTime(paid);
        // The whole part of a TDateTime counts days, so the cast drops the time of day before one
        // day is taken off.
        main.DateTimePicker1->SetDateTime(IncDay(TDateTime(static_cast<double>(static_cast<long long>(paid.Val))), -1));
        const std::string newDay = FormatDateTime("yyyy-MM-dd", main.DateTimePicker1->Date());
        main.List.BaseSql = qlk::download::WithDayReplaced(main.List.BaseSql, startDay, newDay);
        main.List.TimeFilter = qlk::download::WithDayReplaced(main.List.TimeFilter, startDay, newDay);
        // OrderSql is joined from its parts, so it has to be rebuilt after BaseSql changes.
        main.List.OrderSql = main.List.BaseSql + main.List.SearchFilter + main.List.TabFilter;
    }
    const int found = static_cast<int>(OrderIds.size());
    const std::string total = TotalOrders;
    main.ThreadStatusText = "正在处理订单，请稍等...";
    main.OrdersChanged = 2;
    // Every order is written: the merge does not wait for the window to close.
    turn_.Release();
    main.StartMergeRun();
    Close();
    // The total is text from the page, so the comparison is made on text. With 20 orders read and
    // a total of "53" the seller is told 20 of 53; an empty total also differs, and the part
    // naming it is left out.
    if (std::to_string(OrdersToRead) != total)
        ShowMessage("本页已读取" + std::to_string(std::min(found, OrdersToRead)) + "个订单" +
                    (total.empty() ? std::string() : "（共" + total + "个）") +
                    "，其余订单请再次下载或在基础设置中获取授权使用接口下载！");
}

// Sets the flag that both browsers' handlers test: a detail page still loading is not written when
// it completes.
void TForm19::SpeedButton1Click(TObject*) {
    StopRequested = 1;
    SpeedButton2->Show();
    SpeedButton1->Hide();
    Label3->SetCaption("已停止读取订单");
}

// Starts over from the list page still loaded instead of navigating: both flags are cleared first,
// then the completion handler is called by hand. It sets CurrentOrder back to 1, so orders read
// before the stop are read again.
void TForm19::SpeedButton2Click(TObject*) {
    StopRequested = 0;
    ListState = 0;
    SpeedButton1->Show();
    SpeedButton2->Hide();
    Label3->SetCaption("正在读取订单...");
    CppWebBrowser1DocumentComplete(CppWebBrowser1, CppWebBrowser1->LocationURL());
}

void TForm19::SpeedButton4Click(TObject*) {
    // Set before closing, so a page that completes after the window is gone is not written.
    StopRequested = 1;
    Close();
}

void TForm19::Panel2MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm19::Panel2MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }

void TForm19::Label4Click(TObject*) {
    if (!qlk::os::OpenDocument(Sites.browserDownload)) qlk::os::Log("浏览器下载页未能打开");
}
