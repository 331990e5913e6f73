#pragma once
// The manual order form: a new order typed or pasted by hand, and the editor of an existing
// order. The main window's commands fill it and show it; its own buttons save the order (增单),
// confirm an edit (确定) and split the goods lines of an opened order into two orders (分单).
#include <array>
#include <cstdint>
#include <vector>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "contents/domain/MergedOrder.h"
#include "core/HeldIds.h"
#include "entry/domain/ManualOrder.h"
#include "entry/domain/Recognition.h"
#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm1;
class TColumnEh;

class TForm10 : public TForm {
public:
    explicit TForm10(TComponent* owner);

    // ---- lifecycle, change tracking, totals, clearing, options and help
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void SpeedButton3Click(TObject* sender);   // × of the title
    void SpeedButton10Click(TObject* sender);  // 取消
    void SpeedButton7Click(TObject* sender);   // 清空
    void SpeedButton9Click(TObject* sender);   // 帮助
    void Button1Click(TObject* sender);        // 关闭 of the help
    void SpeedButton13Click(TObject* sender);  // the options
    void SpeedButton14Click(TObject* sender);  // × of the options
    void Button3Click(TObject* sender);        // 确定 of the options
    void Edit5Change(TObject* sender);
    void Edit9Change(TObject* sender);
    void Edit13Change(TObject* sender);
    void Edit14Change(TObject* sender);
    void Edit10Change(TObject* sender);  // also Edit11, Edit2, CheckBox1, CheckBox4, ComboBox3
    void Edit6Change(TObject* sender);
    void Edit15Change(TObject* sender);
    void Edit3Change(TObject* sender);
    void Edit17Change(TObject* sender);
    void Edit16Change(TObject* sender);                  // also Edit19, Edit8, Edit18
    void Edit17KeyPress(TObject* sender, wchar_t& key);  // also Edit3, Edit16, Edit18
    void Edit7Change(TObject* sender);

    // ---- province, city and district pickers
    void ComboBox1DropDown(TObject* sender);
    void ComboBox1CloseUp(TObject* sender);
    void ComboBox1Change(TObject* sender);
    void Label44Click(TObject* sender);  // every province label of the panel
    void SpeedButton25Click(TObject* sender);
    void Panel8Exit(TObject* sender);
    void ComboBox2DropDown(TObject* sender);
    void ComboBox2Change(TObject* sender);
    void ComboBox3DropDown(TObject* sender);
    void ComboBox3Change(TObject* sender);

    // ---- goods lines
    void SpeedButton1Click(TObject* sender);  // 添加
    void SpeedButton2Click(TObject* sender);  // 删除
    // Deletes the current line and its order row, and numbers the rows of the lines left.
    void odel();
    void DBGridEh1CellClick(TColumnEh* column);
    void DBGridEh1ColExit(TObject* sender);
    void MemTableEh1AfterEdit(TDataSet* dataSet);
    void MemTableEh1AfterPost(TDataSet* dataSet);
    void MemTableEh1AfterInsert(TDataSet* dataSet);
    void ComboBox5Change(TObject* sender);
    void SpeedButton12Click(TObject* sender);  // 更多︾ / 收起︽

    // ---- senders
    void SpeedButton15Click(TObject* sender);  // 添加
    void SpeedButton16Click(TObject* sender);  // 删除
    void ComboBox4CloseUp(TObject* sender);
    void ComboBox4Change(TObject* sender);

    // ---- paste formats
    void RadioButton1Click(TObject* sender);
    void RadioButton2Click(TObject* sender);
    void RadioButton3Click(TObject* sender);

    // ---- paste box and recognition
    void Memo1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Memo1KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void Memo1Change(TObject* sender);
    void SpeedButton5Click(TObject* sender);  // 粘贴
    void SpeedButton4Click(TObject* sender);  // 识别
    // The pasted recipient text into the recipient fields (ends with the address split).
    void radaddr3(std::string text);
    // The recipient name in an 18-byte window of text; empty when none was recognised.
    std::string rname(std::string window);
    // The address text into province, city, district, street and detail.
    void addr(std::string text);

    // ---- saving, confirming and splitting
    void SpeedButton6Click(TObject* sender);   // 增单: saves the form as an order
    void SpeedButton8Click(TObject* sender);   // 确定: writes an edited order back and closes
    void SpeedButton11Click(TObject* sender);  // 分单: the ticked lines become an order of their own
    void Button2Click(TObject* sender);        // 确定 of the quantity split
    void SpeedButton41Click(TObject* sender);  // × of the quantity split
    // 增单's save; false when a check or a failure stopped it (nothing written then).
    bool SaveOrder();
    // 确定's confirmation; false when it stopped and the form stays open.
    bool ConfirmOrder(TObject* sender);
    // After a save: the recipient's boxes empty; with `goodsToo` the goods boxes at their start values.
    void ClearAfterSave(bool goodsToo);
    // The recipient as the boxes hold it now.
    qlk::contents::RecipientFields TypedRecipient() const;
    // The order on the form with its goods lines, as a save would take them now.
    qlk::entry::OpenedOrder OrderAsShown() const;
    // After a split the form keeps the staying part; its lines take their rows' ids, in order.
    void KeepStayingLines(const std::vector<std::int64_t>& rowIds);
    // 分单 of a printed order: the seller's answer to the question, 否 the default.
    bool SplitOfPrintedOrderWanted();
    // What the seller reads of a write that failed; a full disk named as such.
    static std::string FailureText(const std::exception& error);
    // A form read before another program's restore closes, having written nothing (true then).
    bool ClosedAsStale();

    // The title strip, where a press drags the window.
    TImage* Image10;
    TLabel* Label10;
    TSpeedButton* SpeedButton3;  // ×
    TPanel* Panel1;              // the fields
    TPanel* Panel2;              // the buttons at the bottom

    TEdit* Edit1;          // order number
    TEdit* Edit2;          // creation time
    TEdit* Edit3;          // quantity of the current goods line
    TEdit* Edit4;          // total received
    TEdit* Edit5;          // recipient
    TEdit* Edit6;          // merchant code of the current goods line
    TEdit* Edit7;          // sender phone
    TEdit* Edit8;          // insured value (hidden)
    TEdit* Edit9;          // detailed address
    TEdit* Edit10;         // buyer id
    TEdit* Edit11;         // street or township
    TEdit* Edit13;         // mobile
    TEdit* Edit14;         // landline
    TEdit* Edit15;         // specification of the current goods line
    TEdit* Edit16;         // freight
    TEdit* Edit17;         // unit price of the current goods line
    TEdit* Edit18;         // discount in percent
    TEdit* Edit19;         // seller's remark
    TComboBox* ComboBox1;  // province, picked on Panel8
    TComboBox* ComboBox2;  // city
    TComboBox* ComboBox3;  // district
    TComboBox* ComboBox4;  // sender, from the saved senders
    TComboBox* ComboBox5;  // goods name of the current goods line, from the catalogue
    TCheckBox* CheckBox1;  // 代收货款
    TCheckBox* CheckBox4;  // 到付
    TMemo* Memo1;          // pasted recipient text
    TLabel* Label73;       // 订单信息：

    TSpeedButton* SpeedButton12;  // 更多︾ / 收起︽
    TSpeedButton* SpeedButton1;   // 添加
    TSpeedButton* SpeedButton11;  // 分单
    TSpeedButton* SpeedButton2;   // 删除
    TDBGridEh* DBGridEh1;         // goods lines, shown with the goods area
    TADOTable* ADOTable1;         // itemp
    TDataSetDriverEh* DataSetDriverEh1;
    TMemTableEh* MemTableEh1;  // the goods lines
    TDataSource* DataSource1;

    TSpeedButton* SpeedButton6;   // 增单
    TSpeedButton* SpeedButton8;   // 确定
    TSpeedButton* SpeedButton10;  // 取消
    TSpeedButton* SpeedButton7;   // 清空
    TSpeedButton* SpeedButton9;   // 帮助
    TSpeedButton* SpeedButton13;  // options

    TPanel* Panel5;  // help
    TMemo* Memo2;    // the help text
    TButton* Button1;

    TPanel* Panel9;        // options: what a save clears
    TCheckBox* CheckBox2;  // 品名规格
    TCheckBox* CheckBox3;  // 识别信息
    TButton* Button3;
    TSpeedButton* SpeedButton14;

    TPanel* Panel8;  // provinces
    TSpeedButton* SpeedButton25;
    static constexpr int kProvinceCount = 34;
    std::array<TLabel*, kProvinceCount> ProvinceLabels{};

    TPanel* Panel20;  // the quantity split of a single line
    TEdit* Edit20;
    TButton* Button2;
    TSpeedButton* SpeedButton41;

    TSpeedButton* SpeedButton15;  // 添加 sender
    TSpeedButton* SpeedButton16;  // 删除 sender
    TADOQuery* ADOQuery2;         // the saved senders, row i + 1 behind item i of ComboBox4

    TRadioButton* RadioButton1;  // 格式1
    TRadioButton* RadioButton2;  // 格式2
    TRadioButton* RadioButton3;  // 格式3
    TLabel* Label13;             // the chosen format's layout
    TSpeedButton* SpeedButton4;  // 识别
    TSpeedButton* SpeedButton5;  // 粘贴

    std::string EditTid;           // tid of the order on the form
    std::string LastIssuedNumber;  // the manual order number given last, so the next one steps past it
    int Modified = 0;              // a field changed since the form was last closed
    int LineDeleted = 0;           // a goods line was deleted

    int ConfirmSaving = 0;   // 确定 is saving through 增单
    int SavedSinceShow = 0;  // 增单 got past its goods-name check in this showing
    int AmountTyped = 0;     // a key was typed into an amount: the next change recomputes the total
    int GoodsWriting = 0;    // code writes into the goods lines
    int SenderPicking = 0;   // a chosen sender's phone is being put into Edit7
    int SplitDone = 0;       // 分单 wrote the rows in this showing
    // The recipient as 修改订单 showed it: only a change from it readdresses the order.
    qlk::contents::RecipientFields ShownRecipient;
    // The whole order as 修改订单 showed it: a save writes only what the seller changed since.
    std::optional<qlk::entry::OpenedOrder> Opened;
    // The orders (tids) this showing wrote: the merge after 确定 looks at them, and at nothing
    // when there are none.
    std::set<std::string> WrittenOrders;
    // The data the form's order and goods lines were read from.
    qlk::core::HeldIds Held;
    std::string ProvinceBeforePick;

    std::string PasteText;  // the paste box text being worked on
    int PastePending = 0;   // a paste into the box is under way
    qlk::entry::RecognitionState Recognition;

private:
    void PlaceTitle();
    void PlaceFields();
    void FitFirstRow();
    void PlaceGoodsArea();
    void PlacePasteArea();
    void PlaceButtons();
    void PlaceHelp();
    void PlaceOptions();
    void PlaceProvinces();
    void BindEvents();
    void BindRegionEvents();
    void BindGoodsEvents();
    void BindSenderEvents();
    void OpenSenders();
    // After a save wrote the sender with this phone: the list shows the saved senders, that one chosen.
    void SendersSaved(const std::string& phone);
    // The sender a save writes: the typed name and phone, when there is a phone.
    std::optional<qlk::entry::SenderWrite> SenderOfOrder() const;
    void PlaceQuantitySplit();
    // The paste box's format buttons and hint follow the paste box when the goods area opens.
    void PlaceUnderMemo();
    void BindPasteEvents();

    // Recognition runs on the form's fields and reports once per command.
    qlk::entry::RecipientFields RecipientOnForm() const;
    void ShowRecipient(const qlk::entry::RecipientFields& fields);
    template <typename Run>
    void Recognizing(Run run);
    const qlk::entry::RegionTables& Regions();

    // Writes a single-line field into the current goods line.
    void WriteLineField(const char* column, const std::string& text);
    // The current line's merchant code follows a name typed over the name it was opened with.
    void CodeFollowsName();
    // The unit price and quantity of the line the grid started editing, until it is posted.
    std::optional<std::pair<double, double>> amountBeforeGridEdit_;
    // Puts the current goods line into the single-line fields.
    void LoadCurrentLine();
    // The total rule: Edit4 from the goods lines, the discount and the freight.
    void RecomputeTotal();
    void RecomputeTotalWhenTyped();
    void ProvinceChanged();
    void ShowProvincePanel();
    void HideProvincePanel();

    std::unique_ptr<TADOTable> table_;
    std::unique_ptr<TDataSetDriverEh> driver_;
    std::unique_ptr<TMemTableEh> lines_;
    std::unique_ptr<TDataSource> linesSource_;
    std::unique_ptr<TADOQuery> senders_;
    std::unique_ptr<qlk::entry::RegionTables> regions_;
    // One recognition command: the tables, the surname list read once, the message said once.
    struct RecognitionRun {
        const qlk::entry::RegionTables* regions = nullptr;
        std::string surnames;
        bool surnamesMissing = false;
    };
    RecognitionRun* run_ = nullptr;
};

extern TForm10* Form10;

namespace qlk::entry {

// A new manual order's number and creation time: the server clock's seconds followed by the last
// five digits of the tick count, and those seconds as "yyyy-MM-dd HH:mm:ss".
struct ManualOrderNumber {
    std::string number;
    std::string time;
};
ManualOrderNumber NewManualOrderNumber(const TForm1& main, int secondsLater = 0);

// Clearing a combo box's list leaves the text it shows.
void ClearList(TComboBox* box);

// Sets a flag for the time of a handler; it returns to 0 on every way out.
class FlagScope {
public:
    explicit FlagScope(int& flag) : flag_(flag) { flag_ = 1; }
    ~FlagScope() { flag_ = 0; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    int& flag_;
};

}  // namespace qlk::entry
