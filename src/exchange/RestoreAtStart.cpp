#include "exchange/RestoreAtStart.h"

#include "core/FormBuild.h"
#include "exchange/domain/Backup.h"
#include "platform/os/Log.h"

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TRestorePending::TRestorePending(TComponent* owner, const std::string& obstacle) : TForm(owner) {
    SetName("RestorePending");
    SetCaption("数据恢复");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 420, 180);
    Label1 = PlaceCaptioned<TLabel>(
        this, this, "Label1",
        "上次的数据恢复尚未完成：" + obstacle + "后点击“重试”。\n恢复完成之前软件不能打开数据，点击“退出”将关闭软件。",
        20, 20, 380, 100);
    Label1->SetWordWrap(true);
    Button1 = PlaceCaptioned<TButton>(this, this, "Button1", "重试", 110, 134, 88, 30);
    Button1->SetModalResult(mrRetry);
    Button1->SetDefault(true);
    Button2 = PlaceCaptioned<TButton>(this, this, "Button2", "退出", 222, 134, 88, 30);
    Button2->SetModalResult(mrAbort);
    Button2->SetCancel(true);
}

namespace qlk::exchange {

bool FinishRestoreAtStart(const std::string& programDir) {
    for (;;) {
        const RestoreFinish finish = FinishInterruptedRestore(programDir);
        if (finish.finished) return true;
        TRestorePending dialog(nullptr, finish.obstacle);
        if (dialog.ShowModal() != mrRetry) {
            os::Log("restore: the program ends at start with the restore still pending");
            return false;
        }
        os::Log("restore: the finish is tried again at start");
    }
}

}  // namespace qlk::exchange
