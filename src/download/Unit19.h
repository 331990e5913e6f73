#pragma once
// The seller-centre web-page order reader: the sold-orders list in one browser, each order's
// detail page in a second, unseen one, every order written into the order file as it is read.
#include <string>
#include <vector>

#include "core/domain/OrderWriters.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/web/WebBrowser.h"

// The reader's addresses, from deploy.ini [web].
struct SellerCentreSites {
    std::string listBase;    // the sold-orders list's host, ending in "/"
    std::string detailBase;  // the order detail pages' host, ending in "/"
    std::string login;       // the login page's address
    std::string sellerHome;  // the seller home the login ends on
    std::string cdnLabel;    // the label of the marketplace's static-content domain
    std::string browserDownload;
    static SellerCentreSites FromDeploy();
    std::string SoldListAddress(const std::string& query) const;
    std::string DetailAddress(const std::string& orderNo) const;
};

class TForm19 : public TForm {
public:
    explicit TForm19(TComponent* owner);

    void FormShow(TObject* sender);
    void FormHide(TObject* sender);
    void CppWebBrowser1BeforeNavigate2(TObject* sender, const std::string& url, bool& cancel);
    void CppWebBrowser1DocumentComplete(TObject* sender, const std::string& url);
    void CppWebBrowser2DocumentComplete(TObject* sender, const std::string& url);
    void SpeedButton1Click(TObject* sender);  // 停止下载
    void SpeedButton2Click(TObject* sender);  // 开始下载
    void SpeedButton4Click(TObject* sender);  // close
    void Panel2MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel2MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Label4Click(TObject* sender);

    TPanel* Panel2;                  // top strip
    TSpeedButton* SpeedButton2;      // 开始下载
    TSpeedButton* SpeedButton1;      // 停止下载
    TSpeedButton* SpeedButton4;      // close
    TCppWebBrowser* CppWebBrowser1;  // the sold-orders list
    TCppWebBrowser* CppWebBrowser2;  // the order detail pages, unseen
    TPanel* Panel1;                  // overlay over the list
    TPanel* Panel3;
    TLabel* Label1;  // progress
    TLabel* Label2;  // 已读取订单数量：
    TLabel* Label3;  // status text
    TLabel* Label4;  // 点此下载IE11浏览器

    // Page texts, GBK.
    std::string ListHtml;
    std::string DetailHtml;
    // The sold-list status and tab the list address ends with.
    std::string SoldListQuery;

    // The run's state.
    int StopRequested = 0;
    int ListState = 0;  // documents seen by the list browser; -1 once the list was taken
    std::string TotalOrders;
    std::string ListHead;
    std::vector<std::string> OrderIds;
    std::vector<int> OrderFlags;
    std::vector<std::string> GoodsCodes;
    int GoodsIndex = 0;
    int CurrentOrder = 0;
    // Orders this run reads: the total, or the numbers found when the total is above them or
    // no number.
    int OrdersToRead = 0;

    SellerCentreSites Sites;

private:
    // Writes the detail page's order; false when the page was refused (the run stops).
    bool WriteDetailOrder();
    void FinishRun(const std::string& lastPayTime);
    std::string LastPayTime;
    // The reader's turn among the jobs that write orders, while it shows.
    qlk::core::OrderWriters::Hold turn_;
};

extern TForm19* Form19;
