#pragma once
// The ship prompt after a print run.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm29 : public TForm {
public:
    explicit TForm29(TComponent* owner);
    void FormCreate(TObject* sender);
    void CheckBox1Click(TObject* sender);

    TCheckBox* CheckBox1;  // 以后不再提示
    int CheckLinked = 0;
};

extern TForm29* Form29;
