// 快递单预览 until the print run is built: the own-template preview of the current order
// through the print engine, with the current template (re-chosen from the tab strip unless the
// template window started the preview).
#include "core/Unit1.h"
#include "shops/CurrentOrder.h"
#include "shops/Unit2.h"

void TForm1::SpeedButton8Click(TObject*) {
    if (TemplatePreview == 0) TabControl1Change(this);
    TemplatePreview = 0;
    if (!Form2->MemTableEh1->Active() || Form2->MemTableEh1->IsEmpty()) return;
    TemplateFile = Form2->MemTableEh1->FieldByName("id")->AsString() + ".rmf";
    TaskKeys(tkPreviewWaybill, {.row = Form2->MemTableEh1->RecNo(),
                                .id = qlk::shops::CurrentOrderFirstRowId(),
                                .text = "",
                                .shopRow = ADOTable1->Active() ? ADOTable1->RecNo() : 0,
                                .dpiIndex = DpiIndex});
}
