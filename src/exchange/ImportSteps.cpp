#include "exchange/ImportSteps.h"

#include "contents/MergeThread.h"
#include "core/Unit1.h"
#include "core/Unit14.h"

namespace qlk::exchange {

void FinishImport(TForm1& form) {
    if (TColumnEh* time = form.DBGridEh1->Columns()->Items(3)) time->Title()->SetSortMarker(smUpEh);
    if (form.TimeAscending == 0) {
        form.TimeAscending = 1;
        form.OrderBy = form.TimeOrderBy();
    }
    Form14->Close();
    form.OrdersChanged = 1;
    qlk::contents::StartMergeRun(form);
}

std::string ImportStoppedText(int line, int rowsStored) {
    return "第" + std::to_string(line) + "行的订单无法保存，导入已停止。已导入" + std::to_string(rowsStored) +
           "条订单，请检查这一行后从它开始重新导入。";
}

}  // namespace qlk::exchange
