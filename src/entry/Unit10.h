#pragma once
// The manual order form: a new order typed or pasted by hand, and the editor of an existing
// order. The main window's commands fill it and show it; its own buttons save the order (增单),
// confirm an edit (确定) and split the goods lines of an opened order into two orders (分单).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm1;

class TForm10 : public TForm {
public:
    explicit TForm10(TComponent* owner);
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void SpeedButton6Click(TObject* sender);   // 增单: saves the form as an order
    void SpeedButton8Click(TObject* sender);   // 确定: writes an edited order back and closes
    void SpeedButton10Click(TObject* sender);  // 取消, and the title's ×
    void SpeedButton11Click(TObject* sender);  // 分单: the ticked lines become an order of their own
    void SpeedButton12Click(TObject* sender);  // 更多︾ / 收起︽
    void SpeedButton1Click(TObject* sender);   // 添加 (a goods line)
    void SpeedButton2Click(TObject* sender);   // 删除 (the current goods line)
    // Opens or closes the goods area: the line buttons and grid, with the paste box below them.
    void ShowGoodsArea(bool open);

    TLabel* Label10;              // title
    TEdit* Edit1;                 // order number
    TEdit* Edit2;                 // creation time
    TEdit* Edit3;                 // quantity
    TEdit* Edit4;                 // amount received
    TEdit* Edit5;                 // recipient
    TEdit* Edit6;                 // merchant code
    TEdit* Edit7;                 // sender phone
    TEdit* Edit8;                 // insured value (hidden)
    TEdit* Edit9;                 // street address
    TEdit* Edit10;                // buyer name
    TEdit* Edit11;                // town or street
    TEdit* Edit13;                // mobile
    TEdit* Edit14;                // landline
    TEdit* Edit15;                // specification
    TEdit* Edit16;                // freight
    TEdit* Edit17;                // unit price
    TEdit* Edit19;                // seller memo
    TComboBox* ComboBox1;         // province
    TComboBox* ComboBox2;         // city
    TComboBox* ComboBox3;         // district
    TComboBox* ComboBox4;         // sender
    TComboBox* ComboBox5;         // goods title
    TCheckBox* CheckBox1;         // 代收货款
    TCheckBox* CheckBox4;         // 到付
    TMemo* Memo1;                 // recognition text
    TLabel* Label73;              // 订单信息：
    TSpeedButton* SpeedButton12;  // 更多︾ / 收起︽
    TSpeedButton* SpeedButton1;   // 添加
    TSpeedButton* SpeedButton11;  // 分单
    TSpeedButton* SpeedButton2;   // 删除
    TSpeedButton* SpeedButton6;   // 增单
    TSpeedButton* SpeedButton8;   // 确定
    TSpeedButton* SpeedButton10;  // 取消
    TSpeedButton* SpeedButton3;   // × of the title
    TADOTable* ADOTable1;         // itemp
    TDataSetDriverEh* DataSetDriverEh1;
    TMemTableEh* MemTableEh1;  // the goods lines
    TDataSource* DataSource1;
    TDBGridEh* DBGridEh1;  // goods lines, shown with the goods area

    std::string EditTid;      // tid of the order on the form
    int LineDeleted = 0;      // a goods line was deleted
    int Modified = 0;         // a field changed since the form was last closed
    int ConfirmSaving = 0;    // 确定 is saving through 增单
    int SplitDone = 0;        // 分单 wrote the rows in this showing
    int SavedSinceShow = 0;   // 增单 saved in this showing
    int RecipientEdited = 0;  // the recipient changed since the form was shown

private:
    void ArrangeGoodsArea(bool open);
    // Puts the current goods line into the single-line fields.
    void LoadCurrentLine();
    // Writes a single-line field into the current goods line.
    void WriteLineField(const char* column, const std::string& text);
    void PlaceBottomRow();
    void FieldChanged() { Modified = 1; }

    std::unique_ptr<TADOTable> table_;
    std::unique_ptr<TDataSetDriverEh> driver_;
    std::unique_ptr<TMemTableEh> lines_;
    std::unique_ptr<TDataSource> linesSource_;
    bool writingLine_ = false;
    // Rows of lines deleted from the form; the confirmation deletes them from the order.
    std::vector<std::string> removedIds_;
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

}  // namespace qlk::entry
