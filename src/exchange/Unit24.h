#pragma once
// Backup and restore of the data files; the hidden radio buttons choose the mode.
#include <memory>
#include <string>

#include "exchange/domain/Backup.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm24 : public TForm {
public:
    explicit TForm24(TComponent* owner);
    ~TForm24() override;

    void Panel2MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel2MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void SpeedButton5Click(TObject* sender);  // close
    void SpeedButton1Click(TObject* sender);  // 浏览
    void SpeedButton6Click(TObject* sender);  // 确定
    void Timer1Timer(TObject* sender);

    TPanel* Panel2;
    TLabel* Label1;  // 数据备份 / 数据恢复
    TSpeedButton* SpeedButton5;
    TLabel* Label2;
    TEdit* Edit1;  // the backup archive
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton6;
    TRadioButton* RadioButton1;  // backup
    TRadioButton* RadioButton2;  // restore
    TTimer* Timer1;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;

    std::string BackupFolder;  // with the trailing '/' once a backup started
    std::string RestoreArchive;
    int BackupMode = 0;  // 1 while the last job started is a backup

private:
    void StartBackup();
    // `warned` is the archive whose backup time the warning before the dialog named.
    void StartRestore(const std::string& warned);
    // 取消 of the restore's busy window, while the archiver still reads the backup file: the
    // data files were not touched.
    void CancelBackup();
    void CancelRestore();
    // Releases the print engine and closes both connections for a job.
    void LetGoOfData();
    // Connections, the six datasets, the current shop's account row and the engine back.
    void TakeBackData();
    // The job's title in the busy window's title, how far it is in its body.
    void ShowProgress(const std::string& title, const std::string& progress, bool cancellable);
    // After a restore: the program starts again on the restored files.
    void StartAgain();

    std::unique_ptr<qlk::exchange::BackupJob> backup_;
    std::unique_ptr<qlk::exchange::RestoreJob> restore_;
};

extern TForm24* Form24;
