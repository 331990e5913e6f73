/*
 * Builds a centred window whose one list holds 全部 as its first item and starts out showing it.
 */
#include "waybill/Unit28.h"

#include "core/FormBuild.h"

TForm28* Form28 = nullptr;

TForm28::TForm28(TComponent* owner) : TForm(owner) {
    SetName("Form28");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 360, 300);
    ComboBox1 = qlk::core::Place<TComboBox>(this, this, "ComboBox1", 100, 80, 220, 24);
    ComboBox1->Items()->Add("全部");
    ComboBox1->SetText("全部");
}
