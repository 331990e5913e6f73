#pragma once
// The stock-up list window: the goods the listed orders need, summed, full-screen, with the
// print engine's designer, preview and print of the list and its export.
#include <memory>

#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TForm13 : public TForm {
public:
    explicit TForm13(TComponent* owner);
    ~TForm13() override;

    void FormShow(TObject* sender);
    void Panel1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel1MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void Panel1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void SpeedButton3Click(TObject* sender);  // 模板编辑
    void SpeedButton1Click(TObject* sender);  // 打印预览
    void SpeedButton2Click(TObject* sender);  // 打印
    void SpeedButton7Click(TObject* sender);  // 导出 (exchange/StockListExport.cpp)
    void SpeedButton4Click(TObject* sender);  // close
    void SpeedButton4MouseMove(TObject* sender, TShiftState shift, int x, int y);

    TADOQuery* ADOQuery1;  // set and opened by the caller
    TDataSetDriverEh* DataSetDriverEh1;
    TMemTableEh* MemTableEh1;
    TPanel* Panel1;              // top bar, drags the window
    TSpeedButton* SpeedButton3;  // 模板编辑
    TSpeedButton* SpeedButton1;  // 打印预览
    TSpeedButton* SpeedButton2;  // 打印
    TSpeedButton* SpeedButton7;  // 导出
    TSpeedButton* SpeedButton4;  // close
    TSpeedButton* SpeedButton5;  // hidden: the close button's hot look
    TSpeedButton* SpeedButton6;  // hidden: its normal look
    TDBGridEh* DBGridEh1;        // 品名, 商家编码, 规格, 数量

    // Where the bar was pressed; an X of 0 drags nothing.
    int DragX = 0;
    int DragY = 0;
    // 1 while the close button shows its hot look.
    int CloseHot = 0;

private:
    std::unique_ptr<TADOQuery> query_;
    std::unique_ptr<TDataSetDriverEh> driver_;
    std::unique_ptr<TMemTableEh> rows_;
    std::unique_ptr<TDataSource> source_;
};

extern TForm13* Form13;
