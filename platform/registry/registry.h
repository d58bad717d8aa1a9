/* SPDX-License-Identifier: MIT */
// The registry: an in-memory tree of keys under two roots (the local machine
// and the current user). A key has subkeys and named values (string, dword,
// binary). Key and value names are compared without regard to case and keep
// the case they were created with; subkeys enumerate in name order. Paths are
// key names joined by backslashes, relative to a root or an open key; the empty
// path is the key itself.
//
// Every operation returns a status (ERROR_SUCCESS or the error) and leaves the
// thread's last error alone, as the system's registry calls do:
//   ERROR_FILE_NOT_FOUND       no such key or value
//   ERROR_INVALID_PARAMETER    an empty name in a path, a name over 255 bytes,
//                              no notification filter
//   ERROR_INVALID_HANDLE       an invalid or closed key
//   ERROR_KEY_DELETED          the open key was deleted meanwhile
//   ERROR_MORE_DATA            a buffer too small (the size needed is given back)
//   ERROR_NO_MORE_ITEMS        an enumeration index past the end
//   ERROR_UNSUPPORTED_TYPE     a typed read of a value of another type
//
// Change notification is one-shot, as the system's: NotifyChange arms it on an
// open key; the first matching change sets the event and disarms it; the caller
// arms it again. Closing the key (or deleting it) sets the event too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/threadsafety.h"
#include "platform/sync/lock.h"
#include "platform/sync/sync.h"

namespace platform::registry {

// Fault points. "registry.Open" and "registry.QueryValue" are also checked
// qualified: "registry.Open:<path as given>" and "registry.QueryValue:<name>"
// (see QualifiedFaultPoint).
inline constexpr const char* FAULT_OPEN = "registry.Open";
inline constexpr const char* FAULT_CREATE = "registry.Create";
inline constexpr const char* FAULT_QUERY_INFO = "registry.QueryInfo";
inline constexpr const char* FAULT_ENUM_KEY = "registry.EnumKey";
inline constexpr const char* FAULT_QUERY_VALUE = "registry.QueryValue";
inline constexpr const char* FAULT_SET_VALUE = "registry.SetValue";
inline constexpr const char* FAULT_DELETE = "registry.Delete";
inline constexpr const char* FAULT_NOTIFY = "registry.Notify";

std::string QualifiedFaultPoint(std::string_view point, std::string_view qualifier);

inline constexpr size_t MAX_KEY_NAME = 255;  // bytes of one key name

enum class Root { LocalMachine, CurrentUser };

// The numbers are the system's value type numbers (as an export file writes them).
enum class ValueType : uint32_t { String = 1, Binary = 3, Dword = 4 };

// What NotifyChange watches.
inline constexpr uint32_t NOTIFY_NAMES = 0x1;   // subkeys created or deleted
inline constexpr uint32_t NOTIFY_VALUES = 0x4;  // values set or deleted

namespace detail {
struct Node;
// Every key's state lives under this one lock.
Lock& TreeLock();
}  // namespace detail

// An open key. Closes itself when it goes; move-only.
class Key {
public:
    Key() = default;
    ~Key();
    Key(Key&& other) noexcept;
    Key& operator=(Key&& other) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    static uint32_t Open(Root root, std::string_view path, Key& key);
    static uint32_t Open(const Key& parent, std::string_view path, Key& key);
    // Opens the key, creating it and its missing parents; *created tells which.
    static uint32_t Create(Root root, std::string_view path, Key& key, bool* created = nullptr);
    // Deletes a key with everything under it (not the root itself).
    static uint32_t DeleteTree(Root root, std::string_view path);

    bool IsValid() const { return m_node != nullptr; }
    explicit operator bool() const { return IsValid(); }
    // Closes the key; sets the events of its armed notifications.
    uint32_t Close();

    uint32_t QueryInfo(uint32_t& subkeyCount, uint32_t* valueCount = nullptr) const;
    // The index-th subkey's name; ERROR_MORE_DATA when the name and a
    // terminating zero do not fit in capacity characters.
    uint32_t EnumSubkey(uint32_t index, std::string& name, size_t capacity = MAX_KEY_NAME + 1) const;

    // The value's bytes as stored (a string with its terminating zero) into the
    // buffer; size receives the byte count, or the count needed with
    // ERROR_MORE_DATA (nothing copied then). An empty buffer asks for the size.
    uint32_t QueryValue(std::string_view name, std::span<uint8_t> buffer, uint32_t& size,
                        ValueType* type = nullptr) const;
    // Typed reads; a string comes without its terminating zero.
    uint32_t QueryString(std::string_view name, std::string& value) const;
    uint32_t QueryDword(std::string_view name, uint32_t& value) const;
    uint32_t QueryBinary(std::string_view name, std::vector<uint8_t>& value) const;

    uint32_t SetString(std::string_view name, std::string_view value);
    uint32_t SetDword(std::string_view name, uint32_t value);
    uint32_t SetBinary(std::string_view name, std::span<const uint8_t> value);
    // Stores bytes as they are, of any type (an import's raw form).
    uint32_t SetValue(std::string_view name, ValueType type, std::span<const uint8_t> data);
    uint32_t DeleteValue(std::string_view name);

    // Arms a one-shot notification: the event is set at the first change of the
    // kinds in filter (NOTIFY_NAMES, NOTIFY_VALUES) in this key or, with
    // watchSubtree, anywhere below it.
    uint32_t NotifyChange(bool watchSubtree, uint32_t filter, const Event& event);

private:
    uint32_t SetRaw(std::string_view name, ValueType type, std::vector<uint8_t> data);
    uint32_t Usable() const REQUIRES(detail::TreeLock());

    std::shared_ptr<detail::Node> m_node;
    uint64_t m_id = 0;  // identifies this open key's notifications
};

// Export and import of a root's tree, for writing it to a file and reading it
// back. Keys come parents first, subkeys in enumeration order; the root itself
// has the empty path.
struct ValueRecord {
    std::string name;
    ValueType type = ValueType::String;
    std::vector<uint8_t> data;  // as stored (strings with their terminating zero)
    bool operator==(const ValueRecord&) const = default;
};
struct KeyRecord {
    std::string path;
    std::vector<ValueRecord> values;  // in name order
    bool operator==(const KeyRecord&) const = default;
};

std::vector<KeyRecord> ExportTree(Root root);

// A walk over a root's tree in the order of ExportTree: each key (the root
// itself at depth 0, with the empty name) with the length of its whole path,
// then its values in name order. No path is made and nothing copied, so a walk
// costs what the tree holds however deep its keys nest (their paths add up to
// far more). The walk holds the registry's lock: the visitor must not call the
// registry.
class TreeVisitor {
public:
    virtual void OnKey(size_t depth, std::string_view name, size_t pathLength) = 0;
    virtual void OnValue(const ValueRecord& value) = 0;

protected:
    ~TreeVisitor() = default;
};
void VisitTree(Root root, TreeVisitor& visitor);
// Creates the keys and sets the values of the records (on top of what exists).
uint32_t ImportTree(Root root, const std::vector<KeyRecord>& keys);
// Deletes everything under a root (for tests and before an import).
void ClearTree(Root root);

// The local machine's tree describes the hardware, so whoever plays it (the
// device world) fills it: the filler set here is called before every use of
// that root and fills the tree on its first call (it must return at once on
// later calls and on a call made while it fills). Until one is set, the first
// use loads the default world (platform/module/defaultworld.h); a world that
// cannot be loaded leaves the tree holding only what is written to it.
using LocalMachineFiller = void (*)();
void SetLocalMachineFiller(LocalMachineFiller filler);

}  // namespace platform::registry
