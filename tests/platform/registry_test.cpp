// SPDX-License-Identifier: MIT
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fault/faultinjection.h"
#include "platform/sim/world.h"

using namespace platform;
using namespace platform::registry;

namespace {

using Bytes = std::vector<uint8_t>;

// Works in a subtree of the current user's root of its own.
class RegistryTest : public ::testing::Test {
protected:
    // Every test works only under this relative path in Root::CurrentUser, so a single DeleteTree
    // of it removes all the keys the tests made.
    static constexpr const char* BASE = "Software\\ZelvRegistryTest";
    // Clearing before each test keeps keys left by an earlier failed run from changing counts or
    // `created` flags. The result is ignored because the tree is usually absent, which DeleteTree
    // reports as ERROR_FILE_NOT_FOUND.
    void SetUp() override { Key::DeleteTree(Root::CurrentUser, BASE); }
    void TearDown() override { Key::DeleteTree(Root::CurrentUser, BASE); }

    // Joins with exactly one backslash. For example, Path("Alpha\\Beta") gives
    // "Software\\ZelvRegistryTest\\Alpha\\Beta", while an empty `sub` would leave a trailing
    // backslash that Create rejects.
    static std::string Path(const std::string& sub) { return std::string(BASE) + "\\" + sub; }

    // Create makes every missing key along the path; here Alpha did not exist before Alpha\\Beta.
    // A failure is only recorded by EXPECT_EQ, so the caller goes on with an invalid Key.
    Key Make(const std::string& sub) {
        Key k;
        EXPECT_EQ(Key::Create(Root::CurrentUser, Path(sub), k), ERROR_SUCCESS);
        return k;
    }

    fault::Scope faults;
};

TEST_F(RegistryTest, CreateOpenAndNamesWithoutRegardToCase) {
    bool created = false;
    Key k;
    // `created` reports whether the last key on the path was new. The second Create differs only
    // in case, so it opens the same key and reports false.
    ASSERT_EQ(Key::Create(Root::CurrentUser, Path("Alpha\\Beta"), k, &created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    ASSERT_EQ(Key::Create(Root::CurrentUser, Path("ALPHA\\beta"), k, &created), ERROR_SUCCESS);
    EXPECT_FALSE(created);

    Key opened;
    EXPECT_EQ(Key::Open(Root::CurrentUser, Path("alpha\\BETA"), opened), ERROR_SUCCESS);
    EXPECT_EQ(Key::Open(Root::CurrentUser, Path("Alpha\\Gamma"), opened), ERROR_FILE_NOT_FOUND);
    // `opened` held a valid key from the line above, so a failed Open resets its output rather
    // than leaving it untouched.
    EXPECT_FALSE(opened.IsValid());
    // The two roots are separate trees; the same path under LocalMachine does not exist.
    EXPECT_EQ(Key::Open(Root::LocalMachine, Path("Alpha"), opened), ERROR_FILE_NOT_FOUND);  // the other root

    Key parent, child;
    ASSERT_EQ(Key::Open(Root::CurrentUser, BASE, parent), ERROR_SUCCESS);
    // Open also takes a path relative to an already open key.
    EXPECT_EQ(Key::Open(parent, "Alpha\\Beta", child), ERROR_SUCCESS);
    EXPECT_EQ(Key::Open(parent, "", child), ERROR_SUCCESS);  // the key itself

    // A path with an empty component is rejected by both Open and Create: a doubled, leading or
    // trailing backslash.
    for (const char* bad : {"Alpha\\\\Beta", "\\Alpha", "Alpha\\"}) {
        EXPECT_EQ(Key::Open(parent, bad, child), ERROR_INVALID_PARAMETER) << bad;
        EXPECT_EQ(Key::Create(Root::CurrentUser, Path(bad), child), ERROR_INVALID_PARAMETER) << bad;
    }
    // A single component may be 255 characters long; 256 is refused.
    EXPECT_EQ(Key::Create(Root::CurrentUser, Path(std::string(256, 'x')), child), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Key::Create(Root::CurrentUser, Path(std::string(255, 'x')), child), ERROR_SUCCESS);
}

TEST_F(RegistryTest, SubkeysCountAndEnumerateInNameOrder) {
    // These names pin down the order, which ignores case and compares character by character, not
    // as numbers. "vid_1&PID_9" comes first because '&' sorts below '0'. "VID_10" precedes
    // "VID_2&PID_1" because '1' < '2'.
    for (const char* name : {"VID_2&PID_1", "vid_1&PID_9", "Zed", "VID_10"}) Make(std::string("Enum\\") + name);
    // Deeper is a grandchild of Enum, so it is neither counted by QueryInfo nor enumerated.
    Make("Enum\\Zed\\Deeper");
    Key k;
    ASSERT_EQ(Key::Open(Root::CurrentUser, Path("Enum"), k), ERROR_SUCCESS);
    // `values` starts at a nonzero value so the check below proves QueryInfo writes it.
    uint32_t subkeys = 0, values = 9;
    ASSERT_EQ(k.QueryInfo(subkeys, &values), ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 4u);
    EXPECT_EQ(values, 0u);
    std::vector<std::string> names;
    std::string name;
    // Indices run from 0 until the first error; past the last subkey, that error is
    // ERROR_NO_MORE_ITEMS.
    for (uint32_t i = 0; k.EnumSubkey(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"vid_1&PID_9", "VID_10", "VID_2&PID_1", "Zed"}));
    EXPECT_EQ(k.EnumSubkey(4, name), ERROR_NO_MORE_ITEMS);
    // The name and its terminating zero must fit.
    EXPECT_EQ(k.EnumSubkey(3, name, 4), ERROR_SUCCESS);
    // "Zed" plus its zero needs 4 slots, so a capacity of 3 fails.
    EXPECT_EQ(k.EnumSubkey(3, name, 3), ERROR_MORE_DATA);
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes) {
    Key k = Make("Values");
    ASSERT_EQ(k.SetString("FriendlyName", "Zelv QMI Modem"), ERROR_SUCCESS);
    // A Dword is stored little-endian: read raw further down, 0x01020304 comes back as 4, 3, 2, 1.
    ASSERT_EQ(k.SetDword("Count", 0x01020304), ERROR_SUCCESS);
    const Bytes blob{0xDE, 0xAD, 0x00, 0xBE};
    ASSERT_EQ(k.SetBinary("Blob", blob), ERROR_SUCCESS);

    std::string s;
    // Value names are matched without regard to case, as key names are.
    EXPECT_EQ(k.QueryString("friendlyname", s), ERROR_SUCCESS);
    EXPECT_EQ(s, "Zelv QMI Modem");
    uint32_t d = 0;
    EXPECT_EQ(k.QueryDword("Count", d), ERROR_SUCCESS);
    EXPECT_EQ(d, 0x01020304u);
    Bytes b;
    EXPECT_EQ(k.QueryBinary("Blob", b), ERROR_SUCCESS);
    EXPECT_EQ(b, blob);
    // Typed queries check the stored type and never convert; a mismatch gives
    // ERROR_UNSUPPORTED_TYPE.
    EXPECT_EQ(k.QueryDword("FriendlyName", d), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(k.QueryString("Blob", s), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(k.QueryString("Missing", s), ERROR_FILE_NOT_FOUND);

    // Raw: a string with its terminating zero; a short buffer gets the size needed.
    uint8_t buffer[32];
    uint32_t size = 0;
    ValueType type = ValueType::Binary;
    // The 32-byte array is the capacity. `size` is output only: it receives the number of bytes
    // written.
    ASSERT_EQ(k.QueryValue("FriendlyName", buffer, size, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, ValueType::String);
    EXPECT_EQ(Bytes(buffer, buffer + size),
              (Bytes{'Z', 'e', 'l', 'v', ' ', 'Q', 'M', 'I', ' ', 'M', 'o', 'd', 'e', 'm', 0}));
    // 14 bytes hold the 14 characters but not the zero. The call fails, and `size` reports the 15
    // bytes needed.
    EXPECT_EQ(k.QueryValue("FriendlyName", std::span<uint8_t>(buffer, 14), size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 15u);
    ASSERT_EQ(k.QueryValue("Count", buffer, size), ERROR_SUCCESS);
    EXPECT_EQ(Bytes(buffer, buffer + size), (Bytes{4, 3, 2, 1}));

    ASSERT_EQ(k.DeleteValue("Count"), ERROR_SUCCESS);
    EXPECT_EQ(k.DeleteValue("Count"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k.QueryDword("Count", d), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, OpenKeyOfADeletedTreeReportsItAndInvalidKeysFail) {
    // `k` stays open on Inner while the tree above it is deleted.
    Key k = Make("Doomed\\Inner");
    ASSERT_EQ(Key::DeleteTree(Root::CurrentUser, Path("Doomed")), ERROR_SUCCESS);
    uint32_t n = 0;
    std::string s;
    // The handle still exists, but operations through it report ERROR_KEY_DELETED instead of
    // acting on or recreating the key.
    EXPECT_EQ(k.QueryInfo(n), ERROR_KEY_DELETED);
    EXPECT_EQ(k.SetString("x", "y"), ERROR_KEY_DELETED);
    EXPECT_EQ(Key::Open(Root::CurrentUser, Path("Doomed"), k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Key::DeleteTree(Root::CurrentUser, Path("Doomed")), ERROR_FILE_NOT_FOUND);
    // An empty path would name the root itself and is refused.
    EXPECT_EQ(Key::DeleteTree(Root::CurrentUser, ""), ERROR_INVALID_PARAMETER);
    Key invalid;
    // A default-constructed Key holds no handle, and every call on it, Close included, returns
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(invalid.QueryInfo(n), ERROR_INVALID_HANDLE);
    EXPECT_EQ(invalid.QueryString("x", s), ERROR_INVALID_HANDLE);
    EXPECT_EQ(invalid.Close(), ERROR_INVALID_HANDLE);
}

// A notification armed on "Watched" for a filter, with or without the subtree,
// against one change: does it fire?
struct NotifyCase {
    // Used as the generated test's name, so each case needs a distinct name made of characters
    // gtest accepts.
    const char* name;
    bool subtree;
    // A mask of NOTIFY_NAMES and/or NOTIFY_VALUES.
    uint32_t filter;
    // Receives the full path of the watched key and makes the change through handles of its own,
    // not through the watching handle.
    void (*change)(const std::string& watched);
    bool fires;
};

// The change helpers ignore return codes; the test relies only on whether the event is signalled.
void SetOwnValue(const std::string& w) {
    Key k;
    Key::Open(Root::CurrentUser, w, k);
    k.SetString("COM5", "\\Device\\ZelvSerial0");
}
void SetChildValue(const std::string& w) {
    Key k;
    Key::Open(Root::CurrentUser, w + "\\Child", k);
    k.SetDword("x", 1);
}
void DeleteOwnValue(const std::string& w) {
    Key k;
    Key::Open(Root::CurrentUser, w, k);
    k.DeleteValue("Existing");
}
// Adds a direct subkey, which is a change of names in the watched key itself.
void AddChildKey(const std::string& w) {
    Key k;
    Key::Create(Root::CurrentUser, w + "\\New", k);
}
void AddGrandchildKey(const std::string& w) {
    Key k;
    Key::Create(Root::CurrentUser, w + "\\Child\\New", k);
}
void DeleteChildKey(const std::string& w) { Key::DeleteTree(Root::CurrentUser, w + "\\Child"); }
// No separator is added, so this makes "...\\WatchedSibling", a key beside Watched whose name
// merely starts with it. Even with the subtree included it must not fire, so matching must follow
// path components, not string prefixes.
void ChangeSibling(const std::string& w) {
    Key k;
    Key::Create(Root::CurrentUser, w + "Sibling", k);
    k.SetString("x", "y");
}

class RegistryNotifyTest : public RegistryTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(RegistryNotifyTest, FiresOnceForTheChangesItWatches) {
    const NotifyCase& c = GetParam();
    const std::string watched = Path("Watched");
    // Watched and Child are made before arming, so their creation is not reported.
    Make("Watched\\Child");
    Key w;
    ASSERT_EQ(Key::Open(Root::CurrentUser, watched, w), ERROR_SUCCESS);
    // Set before arming, so DeleteOwnValue has a value to remove and this write is not counted.
    w.SetString("Existing", "1");
    Event e = Event::Create(false, false);
    ASSERT_EQ(w.NotifyChange(c.subtree, c.filter, e), ERROR_SUCCESS);
    c.change(watched);
    // A timeout of 0 only polls. The change helpers have returned, so any notification must
    // already have been delivered.
    EXPECT_EQ(Wait(e, 0), c.fires ? WaitStatus::Signalled : WaitStatus::Timeout);
    if (c.fires) {
        // One-shot: a second change is not reported until armed again.
        SetOwnValue(watched);
        // Both a value change and a name change happen after the first firing; neither may signal
        // again.
        AddChildKey(watched);
        EXPECT_EQ(Wait(e, 0), WaitStatus::Timeout);
    }
}

// Each NotifyCase becomes a separate test named by its `name` field.
INSTANTIATE_TEST_SUITE_P(
    Changes, RegistryNotifyTest,
    ::testing::Values(NotifyCase{"OwnValueSet", false, NOTIFY_VALUES, SetOwnValue, true},
                      NotifyCase{"OwnValueDeleted", false, NOTIFY_VALUES, DeleteOwnValue, true},
                      NotifyCase{"OwnValueNamesOnly", false, NOTIFY_NAMES, SetOwnValue, false},
                      NotifyCase{"ChildValueNoSubtree", false, NOTIFY_VALUES, SetChildValue, false},
                      NotifyCase{"ChildValueSubtree", true, NOTIFY_VALUES, SetChildValue, true},
                      NotifyCase{"ChildKeyAdded", false, NOTIFY_NAMES, AddChildKey, true},
                      NotifyCase{"ChildKeyAddedValuesOnly", false, NOTIFY_VALUES, AddChildKey, false},
                      NotifyCase{"GrandchildNoSubtree", false, NOTIFY_NAMES, AddGrandchildKey, false},
                      NotifyCase{"GrandchildSubtree", true, NOTIFY_NAMES | NOTIFY_VALUES, AddGrandchildKey, true},
                      NotifyCase{"ChildKeyDeleted", false, NOTIFY_NAMES, DeleteChildKey, true},
                      NotifyCase{"Sibling", true, NOTIFY_NAMES | NOTIFY_VALUES, ChangeSibling, false}),
    [](const ::testing::TestParamInfo<NotifyCase>& p) { return std::string(p.param.name); });

TEST_F(RegistryTest, ClosingOrDeletingTheWatchedKeySetsTheEvent) {
    Key w = Make("Watched");
    Event e = Event::Create(false, false);
    // Only NOTIFY_NAMES is watched and nothing changes, yet closing the handle alone signals the
    // event.
    ASSERT_EQ(w.NotifyChange(true, NOTIFY_NAMES, e), ERROR_SUCCESS);
    EXPECT_EQ(w.Close(), ERROR_SUCCESS);
    EXPECT_EQ(Wait(e, 0), WaitStatus::Signalled);

    Key again = Make("Watched");
    ASSERT_EQ(again.NotifyChange(false, NOTIFY_VALUES, e), ERROR_SUCCESS);
    // Deleting the watched key signals the event even though only values are watched, and
    // re-arming on the stale handle then fails.
    Key::DeleteTree(Root::CurrentUser, Path("Watched"));
    EXPECT_EQ(Wait(e, 0), WaitStatus::Signalled);
    EXPECT_EQ(again.NotifyChange(false, NOTIFY_VALUES, e), ERROR_KEY_DELETED);
}

TEST_F(RegistryTest, NotificationNeedsAFilterAndAnEvent) {
    Key w = Make("Watched");
    // A zero filter and a bit outside the known flags are both refused. A default Event holds no
    // handle and is refused as an invalid handle.
    EXPECT_EQ(w.NotifyChange(true, 0, Event::Create(false, false)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(w.NotifyChange(true, 0x100, Event::Create(false, false)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(w.NotifyChange(true, NOTIFY_NAMES, Event()), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ExportedTreeImportsBackTheSame) {
    Key a = Make("Export\\Profile");
    a.SetString("DeviceName", "Zelv QMI Modem");
    a.SetDword("AutoConnect", 1);
    a.SetBinary("Password", Bytes{0x5A, 0x01, 0x00});
    Make("Export\\Empty");

    // ExportTree covers the whole root, which may hold unrelated keys, so only records whose path
    // starts with BASE are kept; rfind(BASE, 0) == 0 is a prefix test.
    auto all = ExportTree(Root::CurrentUser);
    std::vector<KeyRecord> mine;
    for (auto& r : all) {
        if (r.path.rfind(BASE, 0) == 0) mine.push_back(r);
    }
    // Four records: BASE, Export, Empty and Profile. Keys without values are exported too, and a
    // parent comes before its children in name order.
    ASSERT_EQ(mine.size(), 4u);
    EXPECT_EQ(mine[0].path, BASE);
    EXPECT_EQ(mine[1].path, Path("Export"));
    EXPECT_EQ(mine[2].path, Path("Export\\Empty"));
    EXPECT_EQ(mine[3].path, Path("Export\\Profile"));
    // Values come in name order, not the order they were set. A Dword is its 4 little-endian
    // bytes, and a string includes its terminating zero.
    EXPECT_EQ(mine[3].values, (std::vector<ValueRecord>{
                                  {"AutoConnect", ValueType::Dword, {1, 0, 0, 0}},
                                  {"DeviceName",
                                   ValueType::String,
                                   {'Z', 'e', 'l', 'v', ' ', 'Q', 'M', 'I', ' ', 'M', 'o', 'd', 'e', 'm', 0}},
                                  {"Password", ValueType::Binary, {0x5A, 0x01, 0x00}},
                              }));

    // The tree is deleted, then rebuilt from the saved records. Exporting again must give the same
    // records, the empty key included.
    Key::DeleteTree(Root::CurrentUser, BASE);
    ASSERT_EQ(ImportTree(Root::CurrentUser, mine), ERROR_SUCCESS);
    std::vector<KeyRecord> back;
    for (auto& r : ExportTree(Root::CurrentUser)) {
        if (r.path.rfind(BASE, 0) == 0) back.push_back(r);
    }
    EXPECT_EQ(back, mine);
}

TEST_F(RegistryTest, EveryOperationLeavesTheLastErrorAlone) {
    Key k = Make("Quiet");
    // Every call below fails: a missing value, a missing key and an injected fault. None of them
    // may overwrite this thread's last error; failures are reported only through return values.
    SetLastError(1234);
    std::string s;
    k.QueryString("Missing", s);
    Key none;
    Key::Open(Root::CurrentUser, Path("Missing"), none);
    // Arms the unqualified open point with ERROR_ACCESS_DENIED for the next Open.
    fault::FailOnce(FAULT_OPEN, 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Key::Open(Root::CurrentUser, Path("Quiet"), none), ERROR_ACCESS_DENIED);
    EXPECT_EQ(LastError(), 1234u);
}

// Each fault point makes its operation return the armed error once.
TEST_F(RegistryTest, FaultPointsFailTheirOperation) {
    Key k = Make("Faults\\Child");
    Key parent;
    ASSERT_EQ(Key::Open(Root::CurrentUser, Path("Faults"), parent), ERROR_SUCCESS);
    k.SetString("Driver", "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0010");
    k.SetString("FriendlyName", "Zelv QMI Modem");
    Event e = Event::Create(false, false);
    std::string s;
    uint32_t n = 0;
    // A qualified point leaves other names alone.
    fault::FailOnce(QualifiedFaultPoint(FAULT_QUERY_VALUE, "Driver"), 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(k.QueryString("FriendlyName", s), ERROR_SUCCESS);
    EXPECT_EQ(k.QueryString("Driver", s), ERROR_ACCESS_DENIED);
    struct Case {
        std::string point;
        std::function<uint32_t()> op;
    } cases[] = {
        {FAULT_OPEN,
         [&] {
             Key x;
             return Key::Open(Root::CurrentUser, Path("Faults"), x);
         }},
        {QualifiedFaultPoint(FAULT_OPEN, Path("Faults\\Child")),
         [&] {
             Key x;
             return Key::Open(Root::CurrentUser, Path("Faults\\Child"), x);
         }},
        {FAULT_CREATE,
         [&] {
             Key x;
             return Key::Create(Root::CurrentUser, Path("Faults\\New"), x);
         }},
        {FAULT_QUERY_INFO, [&] { return parent.QueryInfo(n); }},
        {FAULT_ENUM_KEY, [&] { return parent.EnumSubkey(0, s); }},
        {FAULT_QUERY_VALUE, [&] { return k.QueryString("FriendlyName", s); }},
        {QualifiedFaultPoint(FAULT_QUERY_VALUE, "Driver"), [&] { return k.QueryString("Driver", s); }},
        {FAULT_SET_VALUE, [&] { return k.SetDword("x", 1); }},
        {FAULT_DELETE, [&] { return Key::DeleteTree(Root::CurrentUser, Path("Faults\\Child")); }},
        {FAULT_NOTIFY, [&] { return parent.NotifyChange(true, NOTIFY_NAMES, e); }},
    };
    // Each operation runs twice: first it must return the armed error, then succeed, showing each
    // failure is used up by one call. The order matters, because the delete case removes
    // Faults\\Child. Every case that opens, queries or writes Child must run before it.
    for (auto& c : cases) {
        fault::FailOnce(c.point, 1, ERROR_ACCESS_DENIED);
        EXPECT_EQ(c.op(), ERROR_ACCESS_DENIED) << c.point;
        EXPECT_EQ(c.op(), ERROR_SUCCESS) << c.point;
    }
}

}  // namespace
