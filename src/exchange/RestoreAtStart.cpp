/*
 * Keeps the program at its start until an interrupted restore is finished or the user gives up.
 * FinishRestoreAtStart tries first and shows TRestorePending only on failure; the dialog's modal
 * result decides between another try and quitting.
 */
#include "exchange/RestoreAtStart.h"

#include <algorithm>

#include "core/FormBuild.h"
#include "exchange/domain/Backup.h"
#include "platform/os/Log.h"

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TRestorePending::TRestorePending(TComponent* owner, const std::string& obstacle) : TForm(owner) {
    SetName("RestorePending");
    SetCaption("数据恢复");
    SetPosition(poScreenCenter);
    // Wrapping before the text: the reason keeps the dialog's width and takes the lines it needs,
    // and the buttons stand below it however many that is.
    Label1 = Place<TLabel>(this, this, "Label1", 20, 20, 420, 40);
    Label1->SetWordWrap(true);
    Label1->SetCaption("上次的数据恢复尚未完成：" + obstacle +
                       "后点击“重试”。\n恢复完成之前软件不能打开数据，点击“退出”将关闭软件。");
    // Before scaling, a label 40 high ends at 60 and puts the buttons at 80, the minimum; one 100
    // high puts them at 140.
    const int buttonsTop = std::max(s(80), Label1->Top() + Label1->Height() + s(20));
    Button1 = PlaceCaptioned<TButton>(this, this, "Button1", "重试", 130, 0, 88, 30);
    Button1->SetTop(buttonsTop);
    Button1->SetModalResult(mrRetry);
    Button1->SetDefault(true);
    Button2 = PlaceCaptioned<TButton>(this, this, "Button2", "退出", 242, 0, 88, 30);
    Button2->SetTop(buttonsTop);
    Button2->SetModalResult(mrAbort);
    Button2->SetCancel(true);
    SetClientWidth(s(460));
    SetClientHeight(Button1->Top() + Button1->Height() + s(16));
}

namespace qlk::exchange {

bool FinishRestoreAtStart(const std::string& programDir) {
    for (;;) {
        const RestoreFinish finish = FinishInterruptedRestore(programDir);
        // Leftovers of killed backups are removed only once the restore is finished.
        if (finish.finished) {
            RemoveWhatKilledBackupsLeft(programDir);
            return true;
        }
        // Built anew on each pass, since the obstacle may differ and the constructor sizes the
        // dialog to it. Any result but mrRetry quits, closing the window included.
        TRestorePending dialog(nullptr, finish.obstacle);
        if (dialog.ShowModal() != mrRetry) {
            os::Log("restore: the program ends at start with the restore still pending");
            return false;
        }
        os::Log("restore: the finish is tried again at start");
    }
}

}  // namespace qlk::exchange
