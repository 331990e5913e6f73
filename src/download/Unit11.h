#pragma once
// The ship dialog: 发货 with its seven ship modes, and the run that reports the orders to the
// maker's server (Timer1, up to 20 orders a tick) or to the Pinduoduo router (Timer2, one order
// a tick). Both run on the UI thread; a tick keeps its timer off while it posts.
#include <set>
#include <string>
#include <vector>

#include "download/domain/Shipping.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

// What a ship run keeps from confirm to its end; kept for the whole program run.
struct ShipRunState {
    int ShipGridRow = 0;  // grid row when confirm was pressed
    bool ShipTicked = false;
    int ShipTickCount = 0;  // orders of the current tick
    int ShipTotal = 0;      // orders taken since confirm
    std::string ShipItems;  // the sn text of the tick, then the reply
    std::string ShipWaybill, ShipCompany;
    std::string RefundTids;                  // each followed by ","
    std::string PartlyShippedTids;           // shipped without their refunded lines, each followed by ","
    std::string UnsentList;                  // each followed by ","
    std::vector<std::string> ShippedOrders;  // the platform orders marked shipped, each once
    std::set<std::string> ShippedSeen;
    std::string ShipEndpoint;
    int Mode = 0;  // 发货方式 at confirm
    // Pinduoduo walk
    bool ShipRowDue = false;
    std::string ShipOrderSn;
    bool CourierWarned = false;
    std::vector<qlk::download::Unshipped> Unshipped;  // orders the walk could not ship, with why
    std::set<long long> LabelMarked;                  // rows of the order in hand marked shipped
    std::vector<std::string> LabelShipped;            // its platform orders the platform took in this walk
    std::size_t LabelAt = 0;                          // the head row of the label in hand
    bool LabelCourierRead = false;                    // ShipCompany holds its logistics id
    bool PddWalk = false;                             // the run walks by the Pinduoduo router
    qlk::download::ShipShops Shops;                   // each order reports through its own shop
    // The orders to ship, whole, as the order file held them at confirm, and where the run stands.
    std::vector<qlk::download::ShipRow> Rows;
    std::size_t Position = 0;
    std::string ConfirmShop;  // 用户名 of the shop list's row at confirm
};

class TForm11 : public TForm {
public:
    explicit TForm11(TComponent* owner);
    void SpeedButton5Click(TObject* sender);  // 确定
    void SpeedButton1Click(TObject* sender);  // 取消
    void SpeedButton4Click(TObject* sender);  // × of the title strip
    void Timer1Timer(TObject* sender);
    void Timer2Timer(TObject* sender);
    // Names in Label3 the orders 确定 would ship now; false when that changed what it said.
    bool NameOrdersToShip();

    TImage* Image1;  // title strip
    TLabel* Label1;  // 发货
    TSpeedButton* SpeedButton4;
    TPanel* Panel1;
    TLabel* Label2;  // 发货方式：
    TComboBox* ComboBox1;
    TLabel* Label3;  // what 确定 ships
    TSpeedButton* SpeedButton5;
    TSpeedButton* SpeedButton1;
    TTimer* Timer1;  // maker's server, 1 ms
    TTimer* Timer2;  // Pinduoduo router, 500 ms
    ShipRunState Ship;

private:
    // The tick's request went through; false ends the run (its message shown).
    // Refused orders go to `refusedOrders` when given, else to the run's list of unsent ones.
    bool SendBatch(qlk::download::ShipBatch& batch, std::set<std::string>* refusedOrders = nullptr);
    // A platform order a request or the walk left to its own road and shop; false ends the run.
    bool ShipElsewhere(const qlk::download::ShipElsewhere& order);
    bool SendMakerOrder(const qlk::download::ShipElsewhere& order);
    // The logistics id of the label headed by `head`, once per label; false ends the run.
    bool PddLabelCourier(const qlk::download::ShipRow& head);
    void FinishMakerRun();
    void StopRun(TTimer* timer, const std::string& message);
    // The order headed at row `first`, one platform order of it after another; false ends the run.
    bool UploadPddOrder(std::size_t first);
    bool UploadPddShipment(const qlk::download::ShipRow& head, const qlk::download::PddShipment& shipment);
    // Why the platform refused the order of the label headed by `head`, for the seller.
    std::string PddRefusalReason(const qlk::download::ShipRow& head);
    // Marks the rows of an order the walk shipped; false ends the run (its message shown).
    bool MarkPddShipped(const qlk::download::PddShipment& shipment);
    void NoteShipped(const std::string& orderNo);
    void ReturnToConfirmShop();
    void ReopenGrid();
};

extern TForm11* Form11;
