/*
 * Checks that the link digest is the Base64 of the raw MD5 of content followed by secret, and that
 * the recording engine keeps calls in order, returning the given serial for a batch and 0 for
 * attach.
 */
#include <gtest/gtest.h>

#include "platform/printengine/PrintEngine.h"

TEST(CainiaoLinkDigest, IsBase64OfRawMd5OfContentAndSecret) {
    // md5("abc") = 900150983cd24fb0d6963f7d28e17f72
    EXPECT_EQ(CainiaoLinkDigest("a", "bc"), "kAFQmDzST7DWlj99KOF/cg==");
    EXPECT_EQ(CainiaoLinkDigest("", ""), "1B2M2Y8AsgTpgAmY7PhCfg==");
}

TEST(RecordingPrintEngine, KeepsThePrintSerialOnBatchPrint) {
    RecordingPrintEngine engine;
    EXPECT_EQ(engine.TaskKeys(tkPrintWaybill, {.row = 1, .id = "0", .text = "gid=1", .serial = 7}), 7);
    EXPECT_EQ(engine.TaskKeys(tkAttach, {.id = "0"}), 0);
    ASSERT_EQ(engine.Calls().size(), 2u);
    EXPECT_EQ(engine.Calls()[0].args.serial, 7);
    EXPECT_EQ(engine.Calls()[1].code, tkAttach);
}
