/*
 * Builds the replies that the branch-listing waybill providers would send and sets up the account
 * and template rows that a query reads. A test describes its branches as TestBranch values,
 * SubscriptionReply turns them into JSON in the layout of the provider mode, and QueryPath names
 * the path to script it on. SubscriptionFixture runs the program against the fake server.
 * UseAccount and UseTemplate must both come before the query, because they make the new rows
 * current and set the mode, and Account then reads back what was stored.
 */
#pragma once
// Subscription replies in each provider's layout, and the account and template a query runs on.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "GatewayProgram.h"
#include "shops/Unit2.h"
#include "support/SqliteProbe.h"

namespace gatewaytest {

// An aggregate filled by position in the tests, so the order of the members matters: a new flag
// belongs at the end, with a default that leaves existing branches unchanged.
struct TestBranch {
    std::string quantity;  // as the reply writes it, without quotes
    bool coded = true;
    bool hasTown = true;
    bool hasQuantity = true;
    bool nameBeforeCode = false;
};

// Branch i (from 1) is "C<i>", "网点<i>", with the address "省<i>", "城<i>", "区<i>", "镇<i>", "路<i>号".
inline std::string BranchJson(int providerMode, int i, const TestBranch& b) {
    // Mode 2 uses camel-case member names, the others underscores.
    const bool camel = providerMode == 2;
    const std::string n = std::to_string(i);
    std::string json = "{";
    // A branch without a code lacks the member altogether; it is not written as an empty string.
    const std::string code = b.coded ? (camel ? "\"branchCode\":\"C" : "\"branch_code\":\"C") + n + "\"," : "";
    const std::string name = (camel ? "\"branchName\":\"网点" : "\"branch_name\":\"网点") + n + "\",";
    json += b.nameBeforeCode ? name + code : code + name;
    // Mode 2 sends the quantity as a string, the others as a bare value. A quantity of null is
    // thus the text "null" in mode 2 and a JSON null elsewhere. An empty quantity with hasQuantity
    // set would make the bare form invalid JSON.
    if (b.hasQuantity) json += "\"quantity\":" + (camel ? "\"" + b.quantity + "\"" : b.quantity) + ",";
    json += camel ? "\"shippAddressCols\":[{" : "\"shipp_address_cols\":[{";
    json += "\"city\":\"城" + n + "\",\"detail\":\"路" + n + "号\",\"district\":\"区" + n + "\",\"province\":\"省" + n +
            "\"";
    // The town comes last, so when it is missing, the next town in the text belongs to the
    // following branch.
    if (b.hasTown) json += ",\"town\":\"镇" + n + "\"";
    return json + "}]}";
}

// A reply for courier YTO with these branches; `extra` goes in before the branch list.
inline std::string SubscriptionReply(int providerMode, const std::vector<TestBranch>& branches,
                                     const std::string& extra = "") {
    std::string list;
    for (size_t i = 0; i < branches.size(); ++i)
        list += (i ? "," : "") + BranchJson(providerMode, static_cast<int>(i + 1), branches[i]);
    // The list sits at a different depth per mode, with mode 1 wrapping both arrays in a further
    // object. `extra` lands among the members of the subscription, so it must end with its own
    // comma.
    switch (providerMode) {
    case 1:
        return "{\"cainiao_waybill_ii_search_response\":{\"waybill_apply_subscription_cols\":"
               "{\"waybill_apply_subscription_info\":[{\"cp_code\":\"YTO\"," +
               extra + "\"branch_account_cols\":{\"waybill_branch_account\":[" + list + "]}}]}}}";
    case 2:
        return "{\"success\":\"true\",\"waybillApplySubscriptionCols\":[{\"cpCode\":\"YTO\"," + extra +
               "\"branchAccountCols\":[" + list + "]}]}";
    default:
        return "{\"pdd_waybill_search_response\":{\"waybill_apply_subscription_cols\":[{\"wp_code\":\"YTO\"," + extra +
               "\"branch_account_cols\":[" + list + "]}]}}";
    }
}

// Where each provider's query goes on the fake services.
inline std::string QueryPath(int providerMode) {
    switch (providerMode) {
    case 1: return "/qlkdata/qk/waybserch1.jsp";
    case 2: return "/gateway/link.do";
    case 3: return "/api/Eorderservice";
    default: return "/api/router";
    }
}

// The defaults match the courier code YTO that SubscriptionReply writes. In mode 3 the three texts
// are sent as customer name, password and station.
struct TemplateRow {
    std::string gname = "圆通";
    std::string code = "YTO";
    std::string id = "yto";
    std::string typtext1, typtext2, typtext3;
};

// Lets a table name just the leading values. The id stays "yto" unless given, whatever the
// courier.
inline TemplateRow Courier(std::string gname, std::string code, std::string id = "yto", std::string typtext1 = "",
                           std::string typtext2 = "", std::string typtext3 = "") {
    return {std::move(gname),    std::move(code),     std::move(id),
            std::move(typtext1), std::move(typtext2), std::move(typtext3)};
}

class SubscriptionFixture {
public:
    SubscriptionFixture() {
        // Sends the router calls to the fake server. The fixed client id and secret let a test
        // work out the expected signature.
        Form1->Link.PddGatewayUrl = run_.Server().Url("/api/router");
        Form1->Link.PddClientId = "cid";
        Form1->Link.PddClientSecret = "SECRET";
    }

    // A new account row, made the current one. Tokens are set so a refusal re-authorises.
    std::string UseAccount(std::map<std::string, std::string> columns = {}) {
        const std::string name = "账号" + std::to_string(++accounts_);
        // emplace leaves a key alone that is already there, so a value from the caller wins over
        // the default, even an empty one.
        columns.emplace("sess", "tok");
        columns.emplace("sesst", "prov");
        columns.emplace("address", "已有地址");
        TDataSet& account = *Form1->ADOTable1;
        account.Append();
        account.FieldByName("用户名")->SetAsString(name);
        for (const auto& [column, value] : columns) account.FieldByName(column)->SetAsString(value);
        account.Post();
        return name;
    }

    void UseTemplate(int providerMode, const TemplateRow& row = {}) {
        const std::string name = "模板" + std::to_string(++templates_);
        // The columns run id, code, gname, while TemplateRow runs gname, code, id, so the values
        // are passed by member and not in the struct's order. "KT" is written for mode 3 alone.
        Form1->ADOConnection2->Execute(
            "insert into report (name,\"group\",id,code,gname,numbo,typtext1,typtext2,typtext3,visible,sort) "
            "values (?,'热敏',?,?,?,?,?,?,?,1,?)",
            {name, row.id, row.code, row.gname, providerMode == 3 ? "KT" : "", row.typtext1, row.typtext2, row.typtext3,
             Variant(templates_)});
        // The row was inserted behind the datasets' backs, so both are closed and the table opened
        // again before Locate can find it.
        TDataSet& templates = *Form2->MemTableEh1;
        templates.Close();
        Form2->ADOQuery1->Close();
        templates.Open();
        templates.Locate("name", Variant(name));
        // Set directly, without going through a template tab.
        Form1->ProviderMode = providerMode;
    }

    // Reads from the database file instead of the form's dataset. If no row has this name the map
    // is empty, and at() in the test then throws instead of comparing blanks.
    std::map<std::string, std::string> Account(const std::string& name) {
        const std::vector<std::string> columns = {"快递", "网点", "branch_code", "省",   "城市", "区县",    "街道",
                                                  "详址", "prov", "city",        "area", "town", "address", "地址"};
        std::string sql = "select ";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ",\"" : "\"") + columns[i] + "\"";
        const auto rows = qlktest::Query(run_.Folder().OrderDb(), sql + " from tuser where 用户名=?", {name});
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < columns.size() && !rows.empty(); ++i) row[columns[i]] = rows[0][i];
        return row;
    }

    GatewayProgram& Program() { return run_; }

private:
    GatewayProgram run_;
    int accounts_ = 0;
    int templates_ = 0;
};

}  // namespace gatewaytest
