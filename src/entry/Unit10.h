#pragma once
// The manual order form.
#include <memory>
#include <string>

#include "platform/data/ADO.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm10 : public TForm {
public:
    explicit TForm10(TComponent* owner);
    void FormCreate(TObject* sender);

    TLabel* Label10;  // title
    TEdit* Edit1;     // order number
    TEdit* Edit2;     // creation time
    TEdit* Edit3;     // quantity
    TEdit* Edit4;     // amount received
    TEdit* Edit5;     // recipient
    TEdit* Edit6;     // merchant code
    TEdit* Edit7;     // sender phone
    TEdit* Edit8;     // insured value
    TEdit* Edit9;     // street address
    TEdit* Edit10;    // buyer name
    TEdit* Edit11;    // town or street
    TEdit* Edit13;    // mobile
    TEdit* Edit14;    // landline
    TEdit* Edit15;    // specification
    TEdit* Edit16;    // freight
    TEdit* Edit17;    // unit price
    TEdit* Edit19;    // seller memo
    TComboBox* ComboBox1;  // province
    TComboBox* ComboBox2;  // city
    TComboBox* ComboBox3;  // district
    TComboBox* ComboBox4;  // sender
    TComboBox* ComboBox5;  // goods title
    TCheckBox* CheckBox1;  // 代收货款
    TCheckBox* CheckBox4;  // 到付
    TMemo* Memo1;          // recognition text
    TSpeedButton* SpeedButton12;  // 更多︾ / 收起︽
    TSpeedButton* SpeedButton1;   // 添加
    TSpeedButton* SpeedButton11;  // 分单
    TSpeedButton* SpeedButton2;   // 删除
    TSpeedButton* SpeedButton6;   // save a new order
    TSpeedButton* SpeedButton8;   // save an existing order
    TADOTable* ADOTable1;         // itemp
    TDataSetDriverEh* DataSetDriverEh1;
    TMemTableEh* MemTableEh1;
    // DBGridEh1 (goods lines over MemTableEh1) goes here once the forms layer has the data grid.

    std::string EditTid;
    int LineDeleted = 0;

private:
    std::unique_ptr<TADOTable> table_;
    std::unique_ptr<TDataSetDriverEh> driver_;
    std::unique_ptr<TMemTableEh> lines_;
};

extern TForm10* Form10;
