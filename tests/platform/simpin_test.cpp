// SPDX-License-Identifier: MIT
// The SIM PIN state machine of the simulated modem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/modem/qmierror.h"
#include "platform/sim/modem/simpin.h"

namespace {

using namespace platform::sim;

// The five calls a step can make; Enable and Disable both go to SetProtection.
enum class Op { Verify, Enable, Disable, Unblock, Change };

// One call and what must follow it: error is the code it returns and after the status read right
// after.
struct Step {
    Op op;
    const char* first;   // PIN, PUK or old PIN
    const char* second;  // new PIN for unblock and change
    uint16_t error;
    PinStatus after;
};

// A named list of steps run from one PinSetup; name becomes the test's name.
struct Scenario {
    const char* name;
    PinSetup setup;
    std::vector<Step> steps;
};

// Routes a step to its SimPin method; the one-argument calls ignore second.
uint16_t Apply(SimPin& pin, const Step& s) {
    switch (s.op) {
        case Op::Verify:
            return pin.Verify(s.first);
        case Op::Enable:
            return pin.SetProtection(true, s.first);
        case Op::Disable:
            return pin.SetProtection(false, s.first);
        case Op::Unblock:
            return pin.Unblock(s.first, s.second);
        case Op::Change:
            return pin.Change(s.first, s.second);
    }
    // A code no step expects, so an Op outside the enumeration fails its step instead of passing.
    return 0xFFFF;
}

class SimPinScenario : public ::testing::TestWithParam<Scenario> {};

// Each scenario starts from a fresh SimPin; the return code and the whole status are both checked
// after every step, with the step's index in any failure.
TEST_P(SimPinScenario, MovesThroughItsStates) {
    SimPin pin(GetParam().setup);
    int index = 0;
    for (const Step& s : GetParam().steps) {
        EXPECT_EQ(Apply(pin, s), s.error) << "step " << index;
        // A status reads as state, PIN tries left, PUK tries left.
        EXPECT_EQ(pin.Status(), s.after) << "step " << index;
        ++index;
    }
}

// Short names so the status triples fit the tables.
constexpr auto NotVerified = PinState::EnabledNotVerified;
constexpr auto Verified = PinState::EnabledVerified;
constexpr auto Disabled = PinState::Disabled;
constexpr auto Blocked = PinState::Blocked;
constexpr auto Permanent = PinState::PermanentlyBlocked;
// PIN 1234, PUK 12345678, protection on, 3 PIN and 10 PUK tries; a right PIN or PUK restores its
// count to these.
const PinSetup Standard{"1234", "12345678", true, 3, 10};

// The table fixes these rules: a wrong PIN costs a try even for Disable, Enable or Change, and the
// try that reaches zero returns PIN_BLOCKED, not INCORRECT_PIN; a blocked PIN refuses even the
// right one; a right PUK sets the new PIN, marks it verified and restores both counts to the
// setup's; a wrong PUK costs a PUK try even when not blocked, and the last one blocks for good; a
// right PIN while disabled keeps the state disabled.
INSTANTIATE_TEST_SUITE_P(
    Pins, SimPinScenario,
    ::testing::Values(Scenario{"WrongThenRightRestoresTheRetries",
                               Standard,
                               {{Op::Verify, "1111", "", QMI_ERR_INCORRECT_PIN, {NotVerified, 2, 10}},
                                {Op::Verify, "1234", "", QMI_ERR_NONE, {Verified, 3, 10}}}},
                      Scenario{"ThirdWrongPinBlocks",
                               Standard,
                               {{Op::Verify, "1111", "", QMI_ERR_INCORRECT_PIN, {NotVerified, 2, 10}},
                                {Op::Disable, "1111", "", QMI_ERR_INCORRECT_PIN, {NotVerified, 1, 10}},
                                {Op::Verify, "1111", "", QMI_ERR_PIN_BLOCKED, {Blocked, 0, 10}},
                                {Op::Verify, "1234", "", QMI_ERR_PIN_BLOCKED, {Blocked, 0, 10}},
                                {Op::Disable, "1234", "", QMI_ERR_PIN_BLOCKED, {Blocked, 0, 10}},
                                {Op::Change, "1234", "4321", QMI_ERR_PIN_BLOCKED, {Blocked, 0, 10}}}},
                      Scenario{"PukUnblocksWithANewPin",
                               PinSetup{"1234", "12345678", true, 1, 10},
                               {{Op::Verify, "1111", "", QMI_ERR_PIN_BLOCKED, {Blocked, 0, 10}},
                                {Op::Unblock, "87654321", "4321", QMI_ERR_INCORRECT_PIN, {Blocked, 0, 9}},
                                {Op::Unblock, "12345678", "4321", QMI_ERR_NONE, {Verified, 1, 10}},
                                {Op::Verify, "1234", "", QMI_ERR_PIN_BLOCKED, {Blocked, 0, 10}}}},
                      Scenario{"LastWrongPukBlocksForGood",
                               PinSetup{"1234", "12345678", true, 3, 2},
                               {{Op::Unblock, "00000000", "1111", QMI_ERR_INCORRECT_PIN, {NotVerified, 3, 1}},
                                {Op::Unblock, "00000000", "1111", QMI_ERR_PIN_PERMANENTLY_BLOCKED, {Permanent, 3, 0}},
                                {Op::Unblock, "12345678", "1111", QMI_ERR_PIN_PERMANENTLY_BLOCKED, {Permanent, 3, 0}},
                                {Op::Verify, "1234", "", QMI_ERR_PIN_PERMANENTLY_BLOCKED, {Permanent, 3, 0}}}},
                      Scenario{"ProtectionNeedsTheRightPin",
                               Standard,
                               {{Op::Disable, "9999", "", QMI_ERR_INCORRECT_PIN, {NotVerified, 2, 10}},
                                {Op::Disable, "1234", "", QMI_ERR_NONE, {Disabled, 3, 10}},
                                {Op::Enable, "9999", "", QMI_ERR_INCORRECT_PIN, {Disabled, 2, 10}},
                                {Op::Enable, "1234", "", QMI_ERR_NONE, {Verified, 3, 10}}}},
                      Scenario{"ChangeTakesTheOldPin",
                               Standard,
                               {{Op::Change, "9999", "4321", QMI_ERR_INCORRECT_PIN, {NotVerified, 2, 10}},
                                {Op::Change, "1234", "4321", QMI_ERR_NONE, {Verified, 3, 10}},
                                {Op::Verify, "1234", "", QMI_ERR_INCORRECT_PIN, {Verified, 2, 10}},
                                {Op::Verify, "4321", "", QMI_ERR_NONE, {Verified, 3, 10}}}},
                      Scenario{"StartsDisabled",
                               PinSetup{"0000", "11111111", false, 3, 10},
                               {{Op::Verify, "0000", "", QMI_ERR_NONE, {Disabled, 3, 10}}}}),
    [](const auto& p) { return std::string(p.param.name); });

// A wrong PIN after verification costs a try but keeps the state verified: 3, 2, 3, 2. Power
// cycling then drops only the verification and keeps the 2 tries.
TEST(SimPin, PowerCycleForgetsTheVerificationOnly) {
    SimPin pin(Standard);
    pin.Verify("0000");
    pin.Verify("1234");
    pin.Verify("0000");
    ASSERT_EQ(pin.Status(), (PinStatus{Verified, 2, 10}));
    pin.PowerCycle();
    EXPECT_EQ(pin.Status(), (PinStatus{NotVerified, 2, 10}));
}

}  // namespace
