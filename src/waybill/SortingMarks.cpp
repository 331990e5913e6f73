// 获取大头笔: the order's sorting mark from the courier area service, by the region code of its
// address.
#include <exception>
#include <optional>
#include <string>

#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "waybill/Transports.h"
#include "core/Unit3.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"
#include "shops/GrantPages.h"
#include "waybill/WaybillNumbers.h"
#include "waybill/WaybillSend.h"
#include "waybill/domain/SortingMark.h"

namespace {

// The region code of the address: the third matching region when there are three or more.
std::optional<std::string> RegionCode(TADOConnection& orders, const std::string& province, const std::string& city,
                                      const std::string& district) {
    // Picks the narrowest lookup the address allows: city with district, city alone, province with
    // district, then province alone. A province is ignored once a city is given.
    SqlFragment lookup;
    if (!city.empty() && !district.empty())
        lookup = SqlFragment("select 代码 from code where 城市=? and 地区=?", {Variant(city), Variant(district)});
    else if (!city.empty())
        lookup = SqlFragment("select 代码 from code where 城市=?", {Variant(city)});
    else if (!district.empty() && !province.empty())
        lookup = SqlFragment("select 代码 from code where 省份=? and 地区=?", {Variant(province), Variant(district)});
    else
        lookup = SqlFragment("select 代码 from code where 省份=?", {Variant(province)});
    TADOQuery regions(orders);
    regions.SetSQL(lookup);
    regions.Open();
    if (regions.IsEmpty()) return std::nullopt;
    // With one or two matches the query stays on its first row; with five, row 3 is read.
    if (regions.RecordCount() > 2) regions.SetRecNo(3);
    return regions.FieldByName("代码")->AsString();
}

}  // namespace

// Writes the mark into the current row of ADOQuery1 but neither opens nor posts the edit: the
// caller must have called Edit before and must post after.
void TForm1::getdtb() {
    TDataSet& order = *ADOQuery1;
    const std::optional<std::string> region =
        RegionCode(*ADOConnection2, order.FieldByName("省")->AsString(), order.FieldByName("城市")->AsString(),
                   order.FieldByName("区")->AsString());
    if (!region) {
        ShowMessage("地址录入不规范，无法获取大头笔！");
        // An address without a region code clears the old mark, while a failed connection or a
        // refusal leaves it in place.
        order.FieldByName("目的地")->SetAsString("");
        return;
    }
    const std::string url = "http://" + Deploy().GatewayHost("areaservice") +
                            "/zto/api_utf8/baseArea?msg_type=GET_AREA&data=" + qlk::shops::PercentEncode(*region);
    std::string reply;
    try {
        // The request's data is all in the address, so the body is empty.
        reply = TrimLeft(qlk::waybill::PostWhilePainting(*IdHTTP1, url, ""));
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("sorting mark", e);
        Application->MessageBox(qlk::waybill::kProxyNetworkFailed, "提示信息", MB_OK);
        return;
    }
    // A refusal carries no mark at all: the order keeps the one it has, the user reads why.
    const std::optional<std::string> mark = qlk::waybill::SortingMark(
        reply, qlk::waybill::CurrentTemplate().FieldByName("code")->AsString().find("ZTO") != std::string::npos);
    if (!mark) {
        // The service's reply is shown as it came, since it holds the reason.
        ShowMessage(reply);
        return;
    }
    order.FieldByName("目的地")->SetAsString(*mark);
}

void TForm1::N26Click(TObject*) {
    if (!odedit()) return;
    TMemTableEh& rows = *MemTableEh1;
    // Locate moves the order query to the grid row's id, so getdtb works on the order the user
    // sees selected. An order not found ends the command.
    if (!rows.Active() || rows.IsEmpty() || !ADOQuery1->Locate("id", rows.FieldByName("id")->Value())) return;
    Form3->ShowBusy("正在获取...");
    // The destructor hides the busy window on each way out, an exception included.
    struct HideBusy {
        ~HideBusy() { Form3->Hide(); }
    } hideBusy;
    ADOQuery1->Edit();
    getdtb();
    // Posts even when getdtb found no mark, because its failures return normally.
    ADOQuery1->Post();
    rows.Edit();
    // Copies the stored value back, so the grid agrees with the order without a reload.
    rows.FieldByName("目的地")->SetAsString(ADOQuery1->FieldByName("目的地")->AsString());
    rows.Post();
}
