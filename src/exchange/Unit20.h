#pragma once
// The export dialog: its Tag is the export kind (0 simplified, 1 customised, 2 Kuaishou shipping
// file, 3 Douyin shipping file), RadioGroup1 the format; 确定 runs the export on the ticked
// orders of the order list (src/exchange/Exports.cpp).
#include <optional>
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm20 : public TForm {
public:
    explicit TForm20(TComponent* owner);
    void FormCreate(TObject* sender);
    void SpeedButton6Click(TObject* sender);  // 确定
    void SpeedButton1Click(TObject* sender);  // 取消
    void SpeedButton5Click(TObject* sender);  // title strip's close
    void Panel2MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel2MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

    // Sets the kind, its formats and note, and shows the dialog (the opening commands' last steps).
    void OpenForKind(int kind);

    TPanel* Panel2;  // title strip
    TLabel* Label3;
    TSpeedButton* SpeedButton5;
    TRadioGroup* RadioGroup1;  // 保存格式
    TLabel* Label1;            // note on the formats
    TSpeedButton* SpeedButton6;
    TSpeedButton* SpeedButton1;
    TSaveDialog* SaveDialog1;

private:
    // The note takes the lines its text needs; the buttons and the window's foot go below it.
    void FitNote();
    // Each returns true when the export ended well and the dialog may close.
    bool ExportSimplified(int format);
    bool ExportCustomised(int format);
    bool ExportKuaishou(int format);
    bool ExportDouyin(int format);
    // The save-file choice: the file the user chose and agreed to replace, or nothing.
    std::optional<std::string> ChooseTarget(const char* filter, const char* fileName, const char* extension);
};

extern TForm20* Form20;
