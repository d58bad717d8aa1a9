// SPDX-License-Identifier: MIT
// SDUs larger than a service's 2048-byte read buffer, from the simulated modem
// through the library to the callback: each is dropped (with a warning, which
// the callback never sees), and every indication after them arrives.
#include <gtest/gtest.h>

#include "platform/sim/modem/qmimodem.h"
#include "tests/library/libraryfixture.h"

namespace {

using platform::sim::Malformation;

class OversizedSdu : public LibraryTest {};

TEST_F(OversizedSdu, IndicationsAfterItStillReachTheCallback) {
    Connect();
    // Opens the NAS service file, which the indications come through.
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));
    Events().Clear();

    // Two in a row, so that a read meets one while it waits and, most times,
    // one that is there already as it starts.
    Modem().MalformNext(Malformation::Oversized);
    Modem().MalformNext(Malformation::Oversized);
    Modem().SendServingSystemIndication();
    Modem().SendServingSystemIndication();
    Modem().SendSignalIndication();
    Modem().SendServingSystemIndication();
    ASSERT_TRUE(Events().WaitForMessage(MT_EVENT_REPORT_IND));
    ASSERT_TRUE(Events().WaitForMessage(MT_SERVING_SYSTEM_IND));
    // Later ones too, and a request's answer on the same file.
    Modem().SetSignalStrength(-90);
    Modem().SendSignalIndication();
    ASSERT_TRUE(Events().WaitForMessage(MT_EVENT_REPORT_IND));
    ASSERT_TRUE(CmdApi_GetServingSystemReq());
    ASSERT_TRUE(Events().WaitForMessage(MT_SERVING_SYSTEM_RSP));

    size_t serving = 0;
    for (const RecordedEvent& e : Events().Events()) serving += e.IsMessage(MT_SERVING_SYSTEM_IND) ? 1 : 0;
    EXPECT_EQ(serving, 1u) << "an oversized indication reached the callback";
}

}  // namespace
