#pragma once
// The stock-up list window.
#include <memory>

#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/Forms.h"

class TForm13 : public TForm {
public:
    explicit TForm13(TComponent* owner);
    ~TForm13() override;

    TADOQuery* ADOQuery1;  // set and opened by the caller
    TDataSetDriverEh* DataSetDriverEh1;
    TMemTableEh* MemTableEh1;
    TSpeedButton* SpeedButton1;  // 打印预览
    TSpeedButton* SpeedButton2;  // 打印
    TSpeedButton* SpeedButton3;  // 模板编辑
    TSpeedButton* SpeedButton4;  // 导出
    TDBGridEh* DBGridEh1;        // 品名, 商家编码, 规格, 数量

private:
    std::unique_ptr<TADOQuery> query_;
    std::unique_ptr<TDataSetDriverEh> driver_;
    std::unique_ptr<TMemTableEh> rows_;
    std::unique_ptr<TDataSource> source_;
};

extern TForm13* Form13;
