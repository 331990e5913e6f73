// The main window's controls and handlers that the application core owns beyond the frame that
// the window's constructor lays out.
#include "core/FormBuild.h"
#include "core/Notices.h"
#include "core/Unit1.h"

using qlk::core::PlaceCaptioned;

namespace {

void BuildFeedbackPanel(TForm1& form) {
    form.Panel38->SetAlign(alClient);
    form.Panel38->SetBevelOuter(bvNone);
    PlaceCaptioned<TLabel>(&form, form.Panel38, "Label35", "如有问题，除联系客服外，也可在此留言。您的意见和建议，包括现有功能完善和其它功", 20, 12, 700, 16);
    PlaceCaptioned<TLabel>(&form, form.Panel38, "Label36", "能的增加等内容提交后，开发人员会得到短信提醒。这里的每一条留言我们都会认真对待。", 20, 32, 700, 16);
    PlaceCaptioned<TLabel>(&form, form.Panel38, "Label38", "联系方式：", 20, 64, 80, 16);
    form.Label37->SetCaption("感谢您对Quillark的支持！");
}

}  // namespace

void TForm1::BuildCoreControls() {
    BuildFeedbackPanel(*this);
    SpeedButton56->OnClick = [this](TObject* s) { SpeedButton56Click(s); };
    SpeedButton36->OnClick = [this](TObject* s) { SpeedButton36Click(s); };
    Label39->OnDblClick = [this](TObject* s) { Label39DblClick(s); };
    SpeedButton42->OnClick = [this](TObject* s) { SpeedButton42Click(s); };
    SpeedButton55->OnClick = [this](TObject* s) { SpeedButton55Click(s); };
    qlk::core::DrawNoticeBell(*this);
}
