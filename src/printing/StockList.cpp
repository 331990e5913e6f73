// 备货单: the quantities of the current order list summed by product, in the stock-up list window.
#include <exception>

#include "core/Failures.h"
#include "core/Unit1.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Responsive.h"
#include "printing/Unit13.h"
#include "printing/domain/PrintRules.h"

void TForm1::SpeedButton23Click(TObject*) {
    TADOQuery& stock = *Form13->ADOQuery1;
    stock.Close();
    // Every line the list shows, merged lines too: each carries its own quantity.
    stock.SetSQL(qlk::printing::StockListStatement(List.ShownRows()));
    // A year's list takes seconds to sum: it is summed beside the window, which says so over the list.
    stock.SetReadAside(qlk::vcl::AsideWhilePainting(
        ListReadingNotice, [](long long) { return std::string("正在查询..."); }, nullptr, {},
        "正在查询，请等查询完成后再操作！"));
    try {
        stock.Open();
    } catch (const std::exception& e) {
        Form13->MemTableEh1->Close();
        qlk::os::LogSwallowed("stock-up list", e);
        ShowMessage("备货单未能生成，" + qlk::core::InOwnWords(e));
        return;
    }
    Form13->MemTableEh1->Close();
    Form13->MemTableEh1->Open();
    Form13->Show();
}
