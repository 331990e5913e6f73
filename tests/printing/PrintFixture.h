#pragma once
// Printing against the fakes: the program with a waybill account and template, orders in the
// grid, and both local print components installed and listening.
#include <gtest/gtest.h>

#include <string>

#include "core/Unit1.h"
#include "printing/Printers.h"
#include "printing/Unit5.h"
#include "support/EventLoop.h"
#include "support/FakePrintComponent.h"
#include "waybill/EngineFixture.h"

namespace printtest {

using enginetest::NumberPath;
using enginetest::NumberReply;
using enginetest::Refusal;
using printstub::ComponentKind;

class PrintFixture : public ::testing::Test, protected enginetest::EngineFixture {
protected:
    PrintFixture()
        : printers_(qlk::printing::SetPrinterSource([] {
              return qlk::printing::PrinterList{{"打印机一", "打印机二"}, "打印机二"};
          })) {
        const std::filesystem::path components = Program().Folder().Path() / "components";
        cainiao_.Install(components);
        pdd_.Install(components);
    }
    ~PrintFixture() override { qlk::printing::SetPrinterSource(std::move(printers_)); }

    qlktest::FakePrintComponent& Component(int providerMode) { return providerMode == 4 ? pdd_ : cainiao_; }

    // The subscription query of a thermal template's print finds the courier's account.
    void ScriptSubscription(int providerMode) {
        Server().Script(gatewaytest::QueryPath(providerMode), gatewaytest::SubscriptionReply(providerMode, {{"100"}}));
    }

    // The component of the current provider linked, as a print links it.
    void Link() { ASSERT_TRUE(Form5->initcn()); }

    // `reply` from the component of the current provider, handled by the dialog.
    void Reply(const std::string& reply) {
        Form5->ReplyArrived = 0;
        Component(Form1->ProviderMode).SendToClients(reply);
        ASSERT_TRUE(qlktest::RunEventsUntil([] { return Form5->ReplyArrived == 1; }, 5000)) << reply;
    }

    // The stored column of the order's row `n` (from 1, in insertion order).
    std::string StoredRow(int n, const std::string& column) {
        const auto rows =
            qlktest::Query(Program().Folder().OrderDb(),
                           "select \"" + column + "\" from shou order by id limit 1 offset ?", {std::to_string(n - 1)});
        return rows.empty() ? "<none>" : rows[0][0];
    }

    qlk::printing::PrinterSource printers_;
    qlktest::FakePrintComponent cainiao_{ComponentKind::Cainiao};
    qlktest::FakePrintComponent pdd_{ComponentKind::Pinduoduo};
};

}  // namespace printtest
