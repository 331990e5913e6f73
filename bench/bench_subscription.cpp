// A subscription reply of 5,000 branches without codes (about 1 MB), read as the query reads it:
// the first branch, the quantity and every further branch with its values; against a bare pass
// that finds each branch's name key once and copies its name, in the same run. Each branch is
// read within its own record, so the time grows with the reply, not with its square. Target:
// within 50x of the bare pass.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "MeasureRatio.h"
#include "waybill/domain/SubscriptionReply.h"

namespace {

constexpr int kBranches = 5000;

std::string Reply() {
    std::string list;
    for (int n = 1; n <= kBranches; ++n) {
        const std::string i = std::to_string(n);
        list += (n > 1 ? "," : "") + std::string(R"({"branch_name":"网点)") + i +
                R"(","quantity":0,"shipp_address_cols":[{"city":"城)" + i + R"(","detail":"路)" + i +
                R"(号","district":"区)" + i + R"(","province":"省)" + i + R"(","town":"镇)" + i + R"("}]})";
    }
    return R"({"pdd_waybill_search_response":{"waybill_apply_subscription_cols":[{"wp_code":"YTO",)"
           R"("branch_account_cols":[)" +
           list + "]}]}}";
}

void BM_SubscriptionToBareScanRatio(benchmark::State& state) {
    const std::string reply = Reply();
    const qlk::waybill::SubscriptionKeys keys = qlk::waybill::KeysFor(4);
    auto bare = [&] {
        std::vector<std::string> names;
        for (size_t at = reply.find(keys.branchName); at != std::string::npos;
             at = reply.find(keys.branchName, at + 1)) {
            const size_t start = at + std::string_view(keys.branchName).size() + 3;
            names.push_back(reply.substr(start, reply.find('"', start) - start));
        }
        return names.size();
    };
    auto read = [&] {
        const qlk::waybill::BranchValues first = qlk::waybill::ReadBranchValues(reply, keys);
        const auto quantity = qlk::waybill::QuantityValue(reply, keys.quotedQuantity);
        const auto further = qlk::waybill::FurtherBranches(reply, keys);
        if (!first.town || !quantity || further.size() != kBranches - 1 || further.back().values.town != "镇5000")
            state.SkipWithError("the reply did not read whole");
        return further.size();
    };
    benchratio::MeasureRatio(state, bare, read);
}
BENCHMARK(BM_SubscriptionToBareScanRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
