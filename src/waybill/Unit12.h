#pragma once
// The waybill dialog "获取单号": the courier of the current template, the account's branches with
// the remaining quantity, the application page when there is no subscription, and the freight
// panel. Borderless and on top; dragged by its title strip.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "waybill/FreightPanel.h"

class TForm12 : public TForm {
public:
    explicit TForm12(TComponent* owner);
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    // The user picked a branch: it becomes the account's branch with its address.
    void ComboBox1Change(TObject* sender);
    // Opens the provider's application page.
    void Label7Click(TObject* sender);
    // Copies the application page's address.
    void SpeedButton12Click(TObject* sender);
    // Opens or folds the freight panel.
    void SpeedButton2Click(TObject* sender);
    void SpeedButton1Click(TObject* sender);
    void SpeedButton3Click(TObject* sender);
    // "无限制" for couriers without a quota, unless the brand code keeps the quantity.
    void ApplyUnlimitedRule();
    // 确定: the waybill number of the current order, or a batch run over the ticked orders
    // (WaybillEngine.cpp).
    void SpeedButton5Click(TObject* sender);
    // A batch run over the `ticked` orders of the list (WaybillBatch.cpp), one row per tick.
    void StartBatchRun(int ticked);
    // The run over the orders a print's batch lacks numbers for, and over those whose numbers it
    // replaces (`replacing`, with the number each holds), beside the window with its progress and
    // 取消; `print` follows once the list has ended, not after a stop or 取消, given the orders
    // the run left without a new number.
    using PrintAfterRun = std::function<void(const std::vector<long long>& unnumbered)>;
    void NumbersBeforePrint(std::vector<long long> orderIds, std::unordered_map<long long, std::string> replacing,
                            PrintAfterRun print);
    // The freight values of the print dialog and the parcel window taken for the requests; false
    // when a box holds no number, which the user is told.
    bool TakeFreightValues();
    void Timer2Timer(TObject* sender);
    // One row of the run: the next outcome its exchange thread left.
    void BatchStep();

    // The raw reply of the last subscription query.
    std::string SubscriptionJson;
    // Print data of the current waybill.
    std::string EncryptedPrintData;
    // The print dialog's freight values for the requests (ComputeFreightValues).
    qlk::waybill::FreightFragments Freight;
    int UpdateFromEngine = 0;

    // Batch run state, from its start to its end.
    int BatchReturnRecNo = 1;
    std::string TickedCount;

    TImage* Image1;              // title strip
    TLabel* Label8;              // 获取单号
    TSpeedButton* SpeedButton3;  // close
    TPanel* Panel1;
    TLabel* Label1;               // 已选快递：
    TLabel* Label4;               // courier name
    TLabel* Label2;               // 网点名称：
    TComboBox* ComboBox1;         // branches
    TLabel* Label3;               // 可用数量：
    TLabel* Label6;               // remaining quantity
    TLabel* Label7;               // no subscription: opens the application page
    TSpeedButton* SpeedButton12;  // 复制链接地址
    TSpeedButton* SpeedButton2;   // freight panel toggle
    TLabel* Label24;              // freight note
    TGroupBox* GroupBox2;         // freight panel
    TEdit* Edit5;                 // weight, KG
    TEdit* Edit6;                 // volume, M3
    TEdit* Edit8;                 // packing
    TEdit* Edit7;                 // insured value
    TEdit* Edit9;                 // to-pay freight
    TComboBox* ComboBox6;         // goods category
    TComboBox* ComboBox7;         // freight type
    TComboBox* ComboBox2;         // delivery
    TComboBox* ComboBox3;         // transport
    TComboBox* ComboBox4;         // business
    TComboBox* ComboBox5;         // receipt
    TSpeedButton* SpeedButton5;   // 确定: get the waybill number
    TSpeedButton* SpeedButton1;   // 取消
    TTimer* Timer2;               // batch run

private:
    // The run over `orderIds`, or over the ticked orders of the list without a number.
    void StartRun(int ticked, std::optional<std::vector<long long>> orderIds,
                  std::unordered_map<long long, std::string> replacing, PrintAfterRun print);
};

extern TForm12* Form12;
