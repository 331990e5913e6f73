#pragma once
// The print dialog, and the state of the exchange with the local print components that the
// link, the print tasks and the reply handling share.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "printing/domain/PrintRules.h"

namespace qlk::printlink {
class PrinterLibrary;
class ReplyQueue;
}  // namespace qlk::printlink

// What lives beside the dialog for the whole run: the print task out and the replies' marks.
struct PrintExchangeState {
    // 2 dialog shown and nothing printed, 0 a print task is out without notice, 1 its notice came.
    int PrintAcknowledged = 0;
    // Position of the order being printed in a run, from 1.
    int PrintRunIndex = 0;
    // How many logo flags the component's last configuration reply reported true.
    int LogoFlagCount = 0;
    // The reply being handled, without blanks and line breaks.
    std::string ComponentReplyText;
    // The last print command as sent, its task id, and the parcel numbers of a multi-parcel task.
    std::string PrintCommandText;
    std::string PrintTaskId;
    std::string ParcelNumberList;
    // A preview task was sent and its picture has not come yet.
    bool PreviewOut = false;
    // 1 Cainiao, 2 Pinduoduo: the component linked last.
    int LinkedPrintComponent = 0;
};

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* owner);
    ~TForm5() override;
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    // The caption strip drags the window.
    void Image1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Image1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    // Spin arrows of the offsets: up moves the print up, right moves it right.
    void UpDown1ChangingEx(TObject* sender, bool& allowChange, short newValue, TUpDownDirection direction);
    void UpDown2ChangingEx(TObject* sender, bool& allowChange, short newValue, TUpDownDirection direction);
    // A printer chosen: its saved offsets, and its settings asked of the component.
    void ComboBox1CloseUp(TObject* sender);
    void SpeedButton4Click(TObject* sender);
    // Shows or hides the freight panel.
    void SpeedButton2Click(TObject* sender);
    // 确定, 暂停, 继续
    void BitBtn2Click(TObject* sender);
    // 应用, 完成
    void BitBtn1Click(TObject* sender);
    // 取消
    void BitBtn3Click(TObject* sender);
    // 打印快递LOGO
    void CheckBox1Click(TObject* sender);
    // Asks for the preview picture once the component answered the preview's settings.
    void Timer2Timer(TObject* sender);

    // The offsets saved for `printer` under the current template into Edit1, Edit2 and Edit4.
    void ReadSavedOffsets(const std::string& printer);
    // Reopens the order list as a print leaves it, on the row it stood on; `untickList` also
    // unticks the list's 选择/取消 box. An ended print reads the list's statement anew, so printed
    // orders leave a tab of unprinted ones; `requery` false only reopens the grid on the rows it
    // had, for a print whose notice may still mark the orders query's current row.
    static void RefreshOrderList(bool untickList = false, bool requery = true);

    // Links the component of the current provider: true when the link stands.
    bool initcn();
    // Sends the print task of the current order to `printer`; an empty name asks for a preview.
    // False when the order's label would name no full recipient: the seller was told, and nothing
    // was sent or marked, so a run goes on without it.
    bool prewcn(const std::string& printer);
    enum class PrintDataFetch { Found, NotFound, Failed };
    // The Pinduoduo print data of WaybillNo into the waybill dialog's EncryptedPrintData; the
    // router's reply stays in Exchange.ComponentReplyText. Failed: the network failed, and the
    // user was told.
    PrintDataFetch pddqury();
    // pddqury for a print or preview of `order`: false after telling the user why there is no
    // print data. A multi-parcel order's task asks for each parcel's data as it is built, and
    // the router knows no list of numbers, so nothing is asked for it here.
    bool TakePddPrintData(TDataSet& order);
    // A component's reply, on the UI thread, one at a time in arrival order.
    void HandleComponentReply(const std::string& utf8);
    // Hands a reply of the link's thread (or any other) to HandleComponentReply.
    void QueueComponentReply(const char* utf8);
    // Sends one command over the link of the component in use; below 0 when it did not go out,
    // and always when no library is loaded (the command is then lost).
    int SendToComponent(const std::string& command);
    // Sends, and when that fails links the component of the current provider anew and sends
    // once more. NotLinked: the new link failed and the user was told why.
    enum class SendOutcome { Sent, NotSent, NotLinked };
    SendOutcome SendRelinking(const std::string& command, const char* what);

    // Ticked orders of the print: 0 or 1 one order, 2 or more a run.
    int PrintOrderCount = 0;
    // -2 getPrinterConfig sent, -1 setPrinterConfig sent, 0 preview, 1 one order, 2 a run; the
    // waybill dialogs' commands reset it.
    int PrintLinkMode = 0;
    // 1 once a component reply arrived.
    int ReplyArrived = 0;
    // 0 idle, 1 opened for a preview, 2 opened for printing.
    int PreviewMode = 0;
    // The order's waybill number; of a multi-parcel order one number, the list, or "nall".
    std::string WaybillNo;
    // The print-component library as each component's handle has it loaded (null: not loaded),
    // and the library whose entry points the calls use: the one loaded last.
    qlk::printlink::PrinterLibrary* CnLibrary = nullptr;
    qlk::printlink::PrinterLibrary* PddLibrary = nullptr;
    qlk::printlink::PrinterLibrary* LinkEntryPoints = nullptr;
    PrintExchangeState Exchange;

    TImage* Image1;              // caption strip
    TLabel* Label2;              // 打印 / 预览
    TLabel* Label7;              // run counter
    TSpeedButton* SpeedButton4;  // close, like 取消
    TGroupBox* GroupBox1;        // printer and offsets
    TComboBox* ComboBox1;        // printer
    TEdit* Edit1;                // 上下偏移（厘米）
    TUpDown* UpDown1;
    TEdit* Edit2;  // 左右偏移（厘米）
    TUpDown* UpDown2;
    TEdit* Edit4;          // hidden: "0" while no offsets were applied for the printer
    TEdit* Edit3;          // hidden: the printer's speed for delivery notes
    TCheckBox* CheckBox1;  // 打印快递LOGO
    TLabel* Label8;        // 单号余量：
    TLabel* Label9;        // remaining numbers of the chosen branch
    TLabel* Label25;       // 已选快递：
    TLabel* Label26;       // the template's gname
    TPanel* panel86;
    TBitBtn* BitBtn2;  // 确定, 暂停, 继续
    TPanel* Panel2;
    TBitBtn* BitBtn3;  // 取消
    TPanel* Panel3;
    TBitBtn* BitBtn1;            // 应用, 完成
    TSpeedButton* SpeedButton2;  // 快运参数设置︽ / ︾
    TGroupBox* GroupBox2;        // freight panel
    TLabel* Label24;             // its hint
    TEdit* Edit5;                // weight
    TEdit* Edit6;                // volume
    TEdit* Edit7;                // insured value
    TEdit* Edit8;                // packing
    TEdit* Edit9;                // to-pay freight
    TComboBox* ComboBox2;        // delivery
    TComboBox* ComboBox3;        // transport
    TComboBox* ComboBox4;        // business
    TComboBox* ComboBox5;        // receipt
    TComboBox* ComboBox6;        // goods category
    TComboBox* ComboBox7;        // freight type
    TTimer* Timer2;              // a preview waits for the component's first answer

    // What an order prints with on a thermal template, for the order the list query stands on
    // (`held` its waybill as the grid shows it): a number of the template's courier stays; an
    // order without a number gets one from the waybill engine in `callerMode`; another courier's
    // number is replaced only when the user agrees, on every row of the order. Returns 0 to
    // print, 1 to stop (the user has been told), 2 to leave the order out.
    int NumberForPrint(int callerMode, bool keepParcelChoice, bool ownEngine, const qlk::printing::OrderWaybill& held);
    // The same with what the held number is to the template already judged.
    int NumberForPrint(int callerMode, bool keepParcelChoice, bool ownEngine, qlk::printing::HeldNumber kind,
                       const qlk::printing::OrderWaybill& held);
    // A new number for the order the list query stands on, replacing the one it holds on every row
    // of the order and in the grid; NumberForPrint's result.
    int ReplaceHeldNumber(int callerMode);

    // Ticks of Timer2 a preview still waits for that answer before it gives up: about 10 s.
    static constexpr int kPreviewWaitTicks = 10000 / 110;
    int PreviewTicksLeft = 0;

private:
    // The first press of 确定: settings saved and sent, then the component or the engine prints.
    void StartPrint(TObject* sender);
    // One order, or the first order of a run, to the component.
    void PrintOneOrder();
    void StartRun(TObject* sender);
    // The order's number through the waybill engine, or its Pinduoduo print data when it has a
    // number; WaybillNo then names it unless it holds a parcel chosen. Returns WaybillResult.
    int ObtainWaybillNumber(int callerMode, bool keepParcelChoice);
    // The subscription of the shop checked against the template's courier before a print; false
    // when the press ends here.
    bool PassSubscriptionCheck(TObject* sender);
    // The own engine prints one order's waybill or delivery note, or the stock-up list.
    void PrintThroughEngine(TObject* sender);
    // The offsets of the boxes into rm.dba for the current template; with `applied` also the
    // logo box. False, with a message and nothing written, when a box holds no number.
    bool SaveOffsets(bool applied);
    // Ends a preview: the template window's mark goes.
    void EndPreview();
    // The branches of a component's reply.
    void TakePrinterConfig(const std::string& reply);
    void ShowPreviewPicture(const std::string& reply);
    void TakeProgressNotice(const std::string& reply);
    // Shows 完成 once the order or the run has printed.
    void ShowFinished();
    // Sends the next ticked order of a run, after its number where it needs one; `fromCurrent`
    // starts at the order the run stopped on.
    void AdvanceRun(bool fromCurrent = false);
    // The run stopped on the current order, which got no number.
    bool runWaitsOnCurrent_ = false;
    // The orders (tids) the run has taken: an order ticked on several rows prints once.
    std::unordered_set<std::string> runOrders_;
    // The orders the run passed over without printing them, told when it ends.
    std::size_t runLeftOut_ = 0;
    std::vector<std::string> runLeftOutNamed_;
    void LeaveOutOfRun(const std::string& orderNo);
    // The print data of the parcel in WaybillNo from the provider that issued its number.
    PrintDataFetch FetchParcelPrintData();

    // The one library both handles load.
    std::unique_ptr<qlk::printlink::PrinterLibrary> library_;
    std::unique_ptr<qlk::printlink::ReplyQueue> replies_;
};

// The reply callback the print-component library calls, on its own thread.
void OnPrintClientData(const char* text);

extern TForm5* Form5;
