#pragma once
// The express-template window: the template catalogue, the common templates behind the main
// window's template tabs, template files and custom areas, design and preview.
#include <memory>
#include <string>

#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTableEh.h"
#include "platform/net/IdHTTP.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBGridEh.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* owner);
    ~TForm2() override;

    // ---- start-up, showing, dragging (Unit2.cpp)
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void Image1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Image1MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

    // ---- catalogue and common list (TemplateCatalogue.cpp)
    void SpeedButton1Click(TObject* sender);   // 添加
    void SpeedButton2Click(TObject* sender);   // 插入
    void SpeedButton3Click(TObject* sender);   // 移出
    void SpeedButton9Click(TObject* sender);   // 更名
    void SpeedButton22Click(TObject* sender);  // 查找
    void Edit2Change(TObject* sender);
    void TabControl1Change(TObject* sender);
    void DBGridEh1CellClick(TColumnEh* column);
    void DBGridEh1ColExit(TObject* sender);
    void MemTableEh1AfterEdit(TDataSet* dataset);
    void MemTableEh1AfterPost(TDataSet* dataset);
    void SpeedButton4Click(TObject* sender);  // confirm and close
    void SpeedButton5Click(TObject* sender);  // close, asking about pending changes
    // True when the current template is rendered by a print component.
    bool ComponentTemplateRule();
    // Heights of the two template tab strips after their tab lists changed.
    void FitTabStrip();
    void FitMainTabStrip();
    // The common list into the main window's tab strip, fitted to its rows.
    void CopyTabsToMainWindow();

    // ---- template files and custom areas (TemplateFiles.cpp)
    void SpeedButton10Click(TObject* sender);  // 更新
    void SpeedButton8Click(TObject* sender);   // 恢复
    // Custom-area refresh; mode 1 before a Cainiao edit. False when refused or failed.
    bool mystd(int mode);
    // Reads report again into both copies of the list and returns them to the row the window was on.
    void ReloadTemplates();
    // Makes sure the current template's file and its pristine copy exist before a design.
    bool FetchTemplateFirstTime();

    // ---- design, preview, help (TemplateDesign.cpp)
    void SpeedButton6Click(TObject* sender);   // 编辑
    void SpeedButton7Click(TObject* sender);   // 预览
    void SpeedButton12Click(TObject* sender);  // 帮助
    void Button1Click(TObject* sender);        // closes the help panel
    void Label9Click(TObject* sender);
    void Label10Click(TObject* sender);
    void Label6Click(TObject* sender);
    void Label7Click(TObject* sender);
    void Label8Click(TObject* sender);
    // Presets the print engine's report designer for the screen.
    void PresetDesigner();

    TADOQuery* ADOQuery1;  // express templates
    TADOQuery* ADOQuery2;  // cngra
    TDataSetDriverEh* DataSetDriverEh1;
    TMemTableEh* MemTableEh1;  // its current row is the current express template
    TDataSource* DataSource1;
    TIdHTTP* IdHTTP1;

    TImage* Image1;               // caption bar, drags the window
    TLabel* Label1;               // 快递模版
    TSpeedButton* SpeedButton11;  // caption bar's close button
    TEdit* Edit2;                 // find box
    TSpeedButton* SpeedButton22;  // 查找
    TLabel* Label2;               // 所有模版：
    TDBGridEh* DBGridEh1;
    TEdit* Edit1;  // name of the template last chosen; input of 更名
    TSpeedButton* SpeedButton9;
    TSpeedButton* SpeedButton6;   // 编辑
    TSpeedButton* SpeedButton7;   // 预览
    TSpeedButton* SpeedButton8;   // 恢复
    TSpeedButton* SpeedButton10;  // 更新
    TLabel* Label3;               // 常用模版：
    TScrollBox* ScrollBox1;
    TTabControl* TabControl1;     // the common templates, as on the main window
    TSpeedButton* SpeedButton2;   // 插入
    TSpeedButton* SpeedButton1;   // 添加
    TSpeedButton* SpeedButton3;   // 移出
    TSpeedButton* SpeedButton12;  // 帮助
    TSpeedButton* SpeedButton4;   // confirm
    TSpeedButton* SpeedButton5;   // close
    TLabel* Label4;               // the one-part hint
    TCheckBox* CheckBox2;         // 电子面单预览时自动获取单号
    TRadioButton* RadioButton1;   // 使用菜鸟组件
    TRadioButton* RadioButton2;   // 使用自有组件
    TEdit* Edit3;                 // hidden box of UpDown1
    TUpDown* UpDown1;
    TPanel* Panel1;  // help panel
    TButton* Button1;
    TLabel* Label9;  // tutorial links 1 to 5
    TLabel* Label10;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label8;

    // 1 after any change since the window was last shown.
    int Modified = 0;
    // 1 after the user was sent to the Cainiao template editor, until a restore or a refusal.
    int CustomAreaEdited = 0;

private:
    void Renumber();
    // Writes the list into the main window and daviz.dba and the cached edits into report.
    void SaveChanges();
    // Help page `page` (below the help folder) in the browser window.
    void OpenTutorial(const std::string& page);
    std::string TemplateId() const;

    std::unique_ptr<TADOQuery> query_, cngra_;
    std::unique_ptr<TDataSetDriverEh> driver_;
    std::unique_ptr<TMemTableEh> templates_;
    std::unique_ptr<TDataSource> source_;
    std::unique_ptr<TIdHTTP> http_;
};

extern TForm2* Form2;
