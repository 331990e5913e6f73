/*
 * Writes a chosen branch with its address into an account row and posts it; without a branch, the
 * name is still written and the street emptied.
 */
#include "waybill/BranchChoice.h"

#include "platform/data/DataSet.h"

namespace qlk::waybill {

void WriteChosenBranch(TDataSet& account, const std::optional<ChosenBranch>& branch, const std::string& name) {
    const BranchValues values = branch ? branch->values : BranchValues{};
    account.Edit();
    if (branch) account.FieldByName("branch_code")->SetAsString(branch->code);
    account.FieldByName("网点")->SetAsString(name);
    const struct {
        const char* column;
        const std::optional<std::string>& value;
    } address[] = {{"详址", values.detail}, {"区县", values.district}, {"城市", values.city}, {"省", values.province}};
    // A part the branch does not give leaves its column as it was.
    for (const auto& a : address)
        if (a.value) account.FieldByName(a.column)->SetAsString(*a.value);
    // The street is written even when absent, so that one from an earlier branch does not remain.
    account.FieldByName("街道")->SetAsString(values.town.value_or(""));
    account.Post();
}

}  // namespace qlk::waybill
