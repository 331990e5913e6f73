#pragma once
// The delivery-note template window.
#include <memory>

#include "platform/data/ADO.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* owner);

    TADOQuery* ADOQuery1;  // delivery-note templates; its current row is the current one
    TSpeedButton* SpeedButton6;  // 编辑
    TSpeedButton* SpeedButton1;  // preview

private:
    std::unique_ptr<TADOQuery> query_;
};

extern TForm4* Form4;
