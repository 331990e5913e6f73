#pragma once
// The delivery-note template window: the default delivery note, design, preview and restore.
#include <memory>

#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* owner);
    ~TForm4() override;

    void SpeedButton6Click(TObject* sender);  // 编辑
    void SpeedButton1Click(TObject* sender);  // 预览
    void SpeedButton2Click(TObject* sender);  // 恢复
    void SpeedButton3Click(TObject* sender);  // 设为默认
    void DBGridEh2CellClick(TColumnEh* column);
    void SpeedButton4Click(TObject* sender);
    void SpeedButton5Click(TObject* sender);
    void SpeedButton11Click(TObject* sender);
    void Image1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Image1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    // Opens the query when it is closed and moves it to the default delivery note.
    void OpenAtDefault();

    TADOQuery* ADOQuery1;  // delivery-note templates; its current row is the current one
    TDataSource* DataSource1;
    TImage* Image1;  // caption bar, drags the window
    TLabel* Label1;  // 发货单模版
    TSpeedButton* SpeedButton11;
    TDBGridEh* DBGridEh2;
    TSpeedButton* SpeedButton6;  // 编辑
    TSpeedButton* SpeedButton1;  // 预览
    TSpeedButton* SpeedButton2;  // 恢复
    TSpeedButton* SpeedButton3;  // 设为默认
    TSpeedButton* SpeedButton4;
    TSpeedButton* SpeedButton5;

private:
    // The engine's arguments for the current note and the current order.
    void CallEngine(int operation);
    std::unique_ptr<TADOQuery> query_;
    std::unique_ptr<TDataSource> source_;
};

extern TForm4* Form4;
