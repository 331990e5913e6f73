#pragma once
// The start of the program while a restore's switch is pending: the switch is finished before
// any database opens, and while it cannot be the user learns why and tries again or quits, so
// the program never runs on a set of data files half old and half restored.
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TRestorePending : public TForm {
public:
    TRestorePending(TComponent* owner, const std::string& obstacle);

    TLabel* Label1;    // why the restore cannot be finished
    TButton* Button1;  // 重试
    TButton* Button2;  // 退出
};

namespace qlk::exchange {

// True once no restore is pending, so the program may open its data, and what killed backups
// left behind is removed; false when the user quits.
bool FinishRestoreAtStart(const std::string& programDir);

}  // namespace qlk::exchange
