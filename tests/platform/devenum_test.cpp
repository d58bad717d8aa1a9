// SPDX-License-Identifier: MIT
#include "platform/devenum/devenum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fault/faultinjection.h"
#include "platform/sim/world.h"

using namespace platform;
using namespace platform::devenum;

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the string's bytes followed by one zero terminator, the form each single-string property
// takes; for example, "ab" gives {'a', 'b', 0}.
Bytes Text(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Each test starts from a reset simulated world holding two adapters, added in this order: the QMI
// modem at index 0 and the virtual adapter at index 1. The tests below index the set by that
// order.
class DevEnumTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& world = sim::World::Instance();
        world.Reset();
        sim::AdapterConfig modem;
        modem.kind = sim::AdapterKind::QmiModem;
        modem.friendlyName = "Zelv QMI Modem";
        modem.description = "Zelv QMI Network Adapter";
        modem.hardwareId = "USB\\VID_F5E1&PID_0001&REV_0100";
        // Kept so that SetIsASnapshotOfPresentDevices can unplug the modem alone.
        modemId = world.Add(modem);
        // The virtual adapter is given no friendly name, so PropertyErrors expects
        // ERROR_INVALID_DATA when it asks for that property at index 1.
        sim::AdapterConfig virtualNic;
        virtualNic.kind = sim::AdapterKind::Adapter;
        virtualNic.description = "Zelv Virtual Ethernet Adapter";
        virtualNic.hardwareId = "ROOT\\ZELVNET";
        world.Add(virtualNic);
    }
    // Resets the shared world again so that no adapter from these tests lingers into other suites.
    void TearDown() override { sim::World::Instance().Reset(); }

    // Copies the first `required` bytes of a 256-byte buffer. Any failure gives an empty vector,
    // which equals no property's value, because each value carries at least its terminator.
    Bytes Property(const DeviceSet& set, size_t i, DeviceProperty p) {
        uint8_t buffer[256] = {};
        uint32_t required = 0;
        if (!set.GetProperty(i, p, buffer, &required)) return {};
        return Bytes(buffer, buffer + required);
    }

    // A member, so it lives for the whole test and spans every FailOnce that FaultPoints arms.
    fault::Scope faults;
    sim::AdapterId modemId = 0;
};

TEST_F(DevEnumTest, PresentDevicesWithTheirProperties) {
    DeviceSet set = DeviceSet::GetPresent(NETWORK_ADAPTER_CLASS);
    ASSERT_TRUE(set);
    ASSERT_EQ(set.Count(), 2u);
    // The hardware id is a list of strings: the full id, then the id without its revision, each
    // zero-terminated, and one more zero at the end. The virtual adapter's single id therefore
    // ends in two zeros.
    Bytes ids = Text("USB\\VID_F5E1&PID_0001&REV_0100");
    Bytes second = Text("USB\\VID_F5E1&PID_0001");
    ids.insert(ids.end(), second.begin(), second.end());
    ids.push_back(0);
    EXPECT_EQ(Property(set, 0, DeviceProperty::HardwareId), ids);
    EXPECT_EQ(Property(set, 0, DeviceProperty::FriendlyName), Text("Zelv QMI Modem"));
    EXPECT_EQ(Property(set, 0, DeviceProperty::Description), Text("Zelv QMI Network Adapter"));
    EXPECT_EQ(Property(set, 1, DeviceProperty::HardwareId),
              (Bytes{'R', 'O', 'O', 'T', '\\', 'Z', 'E', 'L', 'V', 'N', 'E', 'T', 0, 0}));
    EXPECT_EQ(Property(set, 1, DeviceProperty::Description), Text("Zelv Virtual Ethernet Adapter"));

    // The class is compared without regard to case; another class has none of them.
    EXPECT_EQ(DeviceSet::GetPresent("{4d36e972-e325-11ce-bfc1-08002be10318}").Count(), 2u);
    EXPECT_EQ(DeviceSet::GetPresent("{4D36E978-E325-11CE-BFC1-08002BE10318}").Count(), 0u);
}

// A set keeps what was present when it was taken. After the unplug, `before` still counts 2, while
// a new set counts 1 and holds the remaining adapter at index 0.
TEST_F(DevEnumTest, SetIsASnapshotOfPresentDevices) {
    DeviceSet before = DeviceSet::GetPresent(NETWORK_ADAPTER_CLASS);
    ASSERT_TRUE(sim::World::Instance().Unplug(modemId));
    EXPECT_EQ(before.Count(), 2u);
    DeviceSet after = DeviceSet::GetPresent(NETWORK_ADAPTER_CLASS);
    ASSERT_EQ(after.Count(), 1u);
    EXPECT_EQ(Property(after, 0, DeviceProperty::Description), Text("Zelv Virtual Ethernet Adapter"));
}

TEST_F(DevEnumTest, PropertyErrors) {
    DeviceSet set = DeviceSet::GetPresent(NETWORK_ADAPTER_CLASS);
    uint8_t buffer[256];
    uint32_t required = 0;
    // Index 1 has no friendly name, so the lookup fails with ERROR_INVALID_DATA. Index 2 is past
    // the last of the 2 devices, so it fails with ERROR_NO_MORE_ITEMS.
    EXPECT_FALSE(set.GetProperty(1, DeviceProperty::FriendlyName, buffer, &required));
    EXPECT_EQ(LastError(), ERROR_INVALID_DATA);
    EXPECT_FALSE(set.GetProperty(2, DeviceProperty::Description, buffer, &required));
    EXPECT_EQ(LastError(), ERROR_NO_MORE_ITEMS);
    // "Zelv QMI Modem" has 14 characters and needs 15 bytes with its terminator. A 14-byte span
    // therefore fails, and `required` reports 15.
    EXPECT_FALSE(set.GetProperty(0, DeviceProperty::FriendlyName, std::span<uint8_t>(buffer, 14), &required));
    EXPECT_EQ(LastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(required, 15u);
    // After Release the set has no handle, so lookups fail with ERROR_INVALID_HANDLE rather than
    // with an index error.
    set.Release();
    EXPECT_FALSE(set.GetProperty(0, DeviceProperty::FriendlyName, buffer, &required));
    EXPECT_EQ(LastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DevEnumTest, FaultPoints) {
    // Only the next GetPresent fails, with the armed error; the call at 470 succeeds.
    fault::FailOnce(FAULT_GET_DEVICES, 1, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_FALSE(DeviceSet::GetPresent(NETWORK_ADAPTER_CLASS));
    EXPECT_EQ(LastError(), ERROR_NOT_ENOUGH_MEMORY);

    DeviceSet set = DeviceSet::GetPresent(NETWORK_ADAPTER_CLASS);
    uint8_t buffer[256];
    struct Case {
        const char* point;
        DeviceProperty property;
    } cases[] = {
        {FAULT_HARDWARE_ID, DeviceProperty::HardwareId},
        {FAULT_FRIENDLY_NAME, DeviceProperty::FriendlyName},
        {FAULT_DESCRIPTION, DeviceProperty::Description},
    };
    for (const auto& c : cases) {
        fault::FailOnce(c.point, 1, ERROR_INVALID_DATA);
        // Each property's point fails just the one armed lookup. The retry at once succeeds, and
        // passing nullptr shows that `required` may be left out.
        EXPECT_FALSE(set.GetProperty(0, c.property, buffer, nullptr)) << c.point;
        EXPECT_EQ(LastError(), ERROR_INVALID_DATA) << c.point;
        EXPECT_TRUE(set.GetProperty(0, c.property, buffer, nullptr)) << c.point;
    }
}

}  // namespace
