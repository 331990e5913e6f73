// The line builder every order writer calls for each line it writes.
#include "contents/ContentsSettings.h"
#include "core/Unit1.h"
#include "platform/os/Threads.h"

namespace qlk::contents {

std::string ComposeCurrentRow() {
    std::string piece;
    // The options, the catalogue and the order row belong to the UI thread.
    TThread::Synchronize(nullptr, [&piece] {
        TDataSet& row = *Form1->ADOQuery1;
        const ContentsLine line = ContentsLineOf(row);
        const ContentsOptions options = Form1->ContentsOptionsShown();
        GoodsEntry goods;
        const GoodsEntry* found = nullptr;
        TDataSet& catalogue = *Form1->ADOQuery4;
        if (options.shortNames && catalogue.Active()) {
            const GoodsKey key = GoodsKeyOf(line);
            if (catalogue.Locate(key.byId ? "zid" : "品名", Variant(key.value), Form1->LocateOpts)) {
                goods = {catalogue.FieldByName("zid")->AsString(), catalogue.FieldByName("品名")->AsString(),
                         catalogue.FieldByName("简称")->AsString()};
                found = &goods;
            }
        }
        const ComposedLine composed = ComposeLine(line, found, options);
        if (found) row.FieldByName("品名")->SetAsString(composed.name);
        row.FieldByName("规格")->SetAsString(composed.spec);
        piece = composed.contents;
    });
    return piece;
}

}  // namespace qlk::contents
