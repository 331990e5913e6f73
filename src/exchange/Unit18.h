#pragma once
// The import dialog: the kind of file, the file, the help panel with its sample files, and the
// import button that sends the file down the fixed-format, any-format or exchange-file road.
// getnames builds package-contents texts (src/contents/LineContents.cpp).
#include "core/domain/OrderWriters.h"
#include <memory>
#include <string>

#include "exchange/domain/ColumnRecognition.h"
#include "exchange/domain/ExchangeFile.h"
#include "exchange/domain/ImportRoad.h"
#include "platform/os/Threads.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TMyThread;

class TForm18 : public TForm {
public:
    explicit TForm18(TComponent* owner);
    ~TForm18() override;

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void RadioButton2Click(TObject* sender);   // 普通订单
    void RadioButton1Click(TObject* sender);   // 微店订单
    void RadioButton4Click(TObject* sender);   // 京东订单
    void RadioButton3Click(TObject* sender);   // 加密订单
    void SpeedButton1Click(TObject* sender);   // picker of Edit1
    void SpeedButton2Click(TObject* sender);   // picker of Edit2
    void SpeedButton6Click(TObject* sender);   // 导入
    void SpeedButton9Click(TObject* sender);   // 帮助
    void Button1Click(TObject* sender);        // 关闭 of the help panel
    void SpeedButton5Click(TObject* sender);   // title bar's close
    void SpeedButton3Click(TObject* sender);   // 固定格式导入模板1
    void SpeedButton28Click(TObject* sender);  // 固定格式导入模板2
    void SpeedButton4Click(TObject* sender);   // 固定格式导入模板3
    void SpeedButton7Click(TObject* sender);   // 参考格式导入模板
    void Label5Click(TObject* sender);         // 下载模板
    void Label4Click(TObject* sender);         // the marketplace's sold-orders page
    void Label7Click(TObject* sender);         // the spreadsheet program's download
    void Panel2MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel2MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Timer1Timer(TObject* sender);

    // The any-format road (src/exchange/AnyFormat.cpp): opens the CSV text or the workbook and
    // proposes the column mapping on a worker (SheetReadThread), then shows the proposal for the
    // columns of `headerRow`.
    void OpenAnyFormatFile();
    void RecognizeColumns(int headerRow, const qlk::exchange::ColumnMapping& proposal);

    // One import at a time, whichever road runs it: while one runs, "导入" and the kind buttons
    // are disabled.
    bool ImportRunning() const { return importRunning_; }
    // Also takes the import's turn among the jobs that write orders, and ends it. False when a job
    // that may not run beside an import keeps it back: the user is told, and nothing changes.
    bool SetImportRunning(bool running);
    // The data the import began on (qlk::core::DataTurn).
    std::uint64_t ImportDataTurn() const { return importDataTurn_; }

    // The package-contents piece of the order list's current row, which the caller has in edit
    // or insert state: may put the goods' short name into 品名 and always rewrites 规格 without the
    // filter words (src/contents/LineContents.cpp). From a worker thread it runs on the UI thread.
    std::string getnames();

    TPanel* Panel2;  // title strip
    TLabel* Label3;
    TSpeedButton* SpeedButton5;
    TPanel* Panel1;
    TRadioButton* RadioButton2;  // 普通订单
    TRadioButton* RadioButton1;  // 微店订单
    TRadioButton* RadioButton4;  // 京东订单
    TRadioButton* RadioButton3;  // 加密订单, never shown
    TLabel* Label4;              // 点击下载报表文件
    TSpeedButton* SpeedButton9;  // 帮助
    TLabel* Label2;
    TEdit* Edit1;  // upper file line; no road reads it
    TSpeedButton* SpeedButton1;
    TLabel* Label1;
    TEdit* Edit2;  // the file to import
    TSpeedButton* SpeedButton2;
    TLabel* Label5;  // 下载模板
    TLabel* Label6;
    TLabel* Label7;              // 如无法导入请下载安装excel
    TSpeedButton* SpeedButton6;  // 导入
    TOpenDialog* OpenDialog1;
    TTimer* Timer1;  // the exchange file's wait
    TPanel* Panel4;  // help panel
    TMemo* Memo1;
    TButton* Button1;
    TSpeedButton* SpeedButton7;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton28;
    TSpeedButton* SpeedButton4;

    std::string ImportStatusText;
    TMyThread* ImportThread = nullptr;   // the worker last started
    TThread* SheetReadThread = nullptr;  // the any-format road's reader last started
    std::string ImportPlatform;          // channel of the any-format road's rows
    std::string HeaderLine;              // a CSV file's header names, each followed by ","

private:
    qlk::exchange::ImportKind CheckedKind() const;
    void SelectOneFileLine(int importMode, bool showTemplateLink, const char* filter,
                           const char* fileLabel = "Excel/ TXT文件：");
    void OpenSample(const char* fileName);
    void StartFixedFormatImport();
    // The exchange-file road: the archiver takes bookmd.det out while Timer1 watches; 取消
    // ends the archiver and the import.
    void StartExchangeImport();
    void CancelExchangeImport();

    bool importRunning_ = false;
    std::uint64_t importDataTurn_ = 0;
    qlk::core::OrderWriters::Hold importTurn_;
    std::unique_ptr<TMyThread> worker_;
    std::unique_ptr<TThread> sheetReader_;
    std::unique_ptr<qlk::exchange::ExchangeUnpack> exchange_;
};

extern TForm18* Form18;
