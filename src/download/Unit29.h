#pragma once
// The ship prompt after a print run: 是 ships the printed orders at once, 否 only refreshes the
// list; its check box turns the prompt off, in step with 打印后提示发货 on the main window.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm29 : public TForm {
public:
    explicit TForm29(TComponent* owner);
    void FormCreate(TObject* sender);
    void CheckBox1Click(TObject* sender);
    void BitBtn2Click(TObject* sender);  // 是
    void BitBtn3Click(TObject* sender);  // 否
    void FormCloseQuery(TObject* sender, bool& canClose);

    TPanel* Panel1;
    TLabel* Label1;
    TBitBtn* BitBtn2;      // 是
    TBitBtn* BitBtn3;      // 否
    TCheckBox* CheckBox1;  // 以后不再提示
    int CheckLinked = 0;
};

extern TForm29* Form29;
