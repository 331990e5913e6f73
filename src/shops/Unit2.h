#pragma once
// The express-template window: the template catalogue behind the main window's template tabs.
#include <memory>

#include "platform/data/ADO.h"
#include "platform/data/MemTableEh.h"
#include "platform/net/IdHTTP.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* owner);
    ~TForm2() override;
    void FormCreate(TObject* sender);

    TADOQuery* ADOQuery1;  // express templates
    TDataSetDriverEh* DataSetDriverEh1;
    TMemTableEh* MemTableEh1;  // its current row is the current express template
    TIdHTTP* IdHTTP1;
    TTabControl* TabControl1;  // the common templates, as on the main window
    TEdit* Edit1;              // name of the template last chosen; input of 更名
    TUpDown* UpDown1;
    TCheckBox* CheckBox2;  // 电子面单预览时自动获取单号

private:
    std::unique_ptr<TADOQuery> query_;
    std::unique_ptr<TDataSetDriverEh> driver_;
    std::unique_ptr<TMemTableEh> templates_;
    std::unique_ptr<TIdHTTP> http_;
};

extern TForm2* Form2;
