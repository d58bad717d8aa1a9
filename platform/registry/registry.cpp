// SPDX-License-Identifier: MIT
#include "platform/registry/registry.h"

#include <atomic>
#include <cstring>
#include <map>

#include "platform/fault/faultinjection.h"
#include "platform/module/defaultworld.h"

namespace platform::registry {
namespace detail {

// Folds only ASCII A-Z to lower case and compares the bytes as unsigned, so "Foo" and "FOO" name
// one key. A name that is a prefix of another sorts first, as "ab" before "abc". Folding puts '_'
// (0x5F) below every letter, so "A_" sorts before "AB". The is_transparent alias lets the maps
// look up a string_view without building a std::string.
struct CaseLess {
    using is_transparent = void;
    static char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
    bool operator()(std::string_view a, std::string_view b) const {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const char x = Fold(a[i]);
            const char y = Fold(b[i]);
            if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        return a.size() < b.size();
    }
};

// One armed notification. owner is the m_id of the Key that armed it, so Close removes only that
// key's watches. subtree lets changes below the node wake it, and filter holds NOTIFY_* bits.
struct Watch {
    uint64_t owner;
    bool subtree;
    uint32_t filter;
    Event event;
};

// A key's name is set when it is made and stays; the rest is under TreeLock().
struct Node {
    std::string name;
    Node* parent GUARDED_BY(TreeLock()) = nullptr;  // null for a root and for a deleted key
    bool deleted GUARDED_BY(TreeLock()) = false;
    // Subkeys are held by shared_ptr, and an open Key holds one too. A node removed from this map
    // therefore lives on while a key is still open on it.
    std::map<std::string, std::shared_ptr<Node>, CaseLess> children GUARDED_BY(TreeLock());
    std::map<std::string, ValueRecord, CaseLess> values GUARDED_BY(TreeLock());
    std::vector<Watch> watches GUARDED_BY(TreeLock());
};

// A function-local static, so the lock exists on first use whatever order statics are set up in.
Lock& TreeLock() {
    static Lock m;
    return m;
}

}  // namespace detail

using detail::Node;
using detail::TreeLock;

namespace {

// The roots are never destroyed, so that a thread still using a key at exit finds it.
std::shared_ptr<Node>& RootNode(Root root) {
    // Each root has an empty name, a null parent and is never marked deleted. The upward walk in
    // Changed stops at it.
    static auto* localMachine = new std::shared_ptr<Node>(std::make_shared<Node>());
    static auto* currentUser = new std::shared_ptr<Node>(std::make_shared<Node>());
    return root == Root::LocalMachine ? *localMachine : *currentUser;
}

// Ids start at 1, leaving 0 for a closed or moved-from key. Each Open or Create takes a fresh id,
// even for a node that is already open, so two keys on one node arm separate watches.
std::atomic<uint64_t> g_nextKeyId{1};

// The fault's error when the point (or its qualified form) fails; the thread's
// last error stays as it was.
uint32_t FaultStatus([[maybe_unused]] const char* point, [[maybe_unused]] std::string_view qualifier = {}) {
#if !defined(ZELV_FAULT_INJECTION)
    return ERROR_SUCCESS;  // no fault points: not even the qualified name is made
#endif
    // The thread's last error is saved and put back because registry calls leave it alone. The
    // error ShouldFail set is read first so that it becomes the returned status.
    const uint32_t saved = LastError();
    bool fail = fault::ShouldFail(point);
    // The qualified form is tried only when the plain point did not fail, for example
    // "registry.Open:Software\X".
    if (!fail && !qualifier.empty()) fail = fault::ShouldFail(QualifiedFaultPoint(point, qualifier));
    const uint32_t error = LastError();
    SetLastError(saved);
    if (!fail) return ERROR_SUCCESS;
    // A fault that set no error must still fail, so it reports ERROR_GEN_FAILURE.
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
}

std::atomic<LocalMachineFiller> g_localMachineFiller{nullptr};

void BuildWorldFor(Root root) {
    if (root != Root::LocalMachine) return;
    deviceworld::EnsureChosen();
    // The acquire load pairs with the release store in SetLocalMachineFiller. The filler is called
    // on every LocalMachine use, before the caller takes TreeLock.
    if (LocalMachineFiller fill = g_localMachineFiller.load(std::memory_order_acquire)) fill();
}

// Splits a path into names; false for an empty or over-long name.
bool SplitPath(std::string_view path, std::vector<std::string_view>& names) {
    // An empty path gives no names, so Resolve hands back the start node itself.
    names.clear();
    if (path.empty()) return true;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        const std::string_view name = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        // A leading, trailing or doubled backslash yields an empty name and fails. "A\B" gives
        // ["A","B"], but "A\" fails at its empty second name.
        if (name.empty() || name.size() > MAX_KEY_NAME) return false;
        names.push_back(name);
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Fires and disarms the notifications that a change of the kind at node wakes
// (its own, and the subtree ones of its ancestors).
void Changed(Node* node, uint32_t kind, std::vector<Event>& fire) REQUIRES(TreeLock()) {
    // own is true only for the changed node; from its parent upward only subtree watches match.
    // For a value set on A\B, a plain watch on A\B fires, a plain watch on A does not, and a
    // subtree watch on A does. Events are only collected here and set later, outside the lock.
    bool own = true;
    for (Node* n = node; n != nullptr; n = n->parent, own = false) {
        auto& w = n->watches;
        for (auto it = w.begin(); it != w.end();) {
            if ((it->filter & kind) != 0 && (own || it->subtree)) {
                fire.push_back(it->event);
                it = w.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Marks a subtree deleted and fires every notification in it.
void MarkDeleted(Node* node, std::vector<Event>& fire) REQUIRES(TreeLock()) {
    // Deletion fires every watch in the subtree, whatever its filter or subtree flag.
    for (auto& w : node->watches) fire.push_back(w.event);
    node->watches.clear();
    for (auto& [name, child] : node->children) MarkDeleted(child.get(), fire);
    node->children.clear();
    node->values.clear();
    // With deleted set and parent null, keys still open here get ERROR_KEY_DELETED from Usable and
    // Resolve. Changed from such a node also stops at once.
    node->deleted = true;
    node->parent = nullptr;
}

// Every caller runs this after its lock scope ends, so woken threads can call the registry
// straight away.
void SetAll(std::vector<Event>& fire) {
    for (auto& e : fire) e.Set();
}

// Walks (or, with create, builds) a path from a node.
uint32_t Resolve(std::shared_ptr<Node> from, std::string_view path, bool create, std::shared_ptr<Node>& out,
                 bool* created, std::vector<Event>& fire) REQUIRES(TreeLock()) {
    std::vector<std::string_view> names;
    if (!SplitPath(path, names)) return ERROR_INVALID_PARAMETER;
    // An invalid path is reported before a deleted start node, and *created is written only after
    // both checks pass.
    if (from->deleted) return ERROR_KEY_DELETED;
    if (created) *created = false;
    std::shared_ptr<Node> node = std::move(from);
    bool notified = false;
    for (std::string_view name : names) {
        auto it = node->children.find(name);
        if (it == node->children.end()) {
            // Without create, a missing name ends the walk with ERROR_FILE_NOT_FOUND and leaves
            // out untouched.
            if (!create) return ERROR_FILE_NOT_FOUND;
            auto child = std::make_shared<Node>();
            child->name = std::string(name);
            child->parent = node.get();
            // The child keeps the case given. Because lookup is case-blind, creating "software"
            // while "Software" exists reuses "Software".
            node->children.emplace(child->name, child);
            // Only the first key made has watchers to wake: the keys made
            // below it are new, and the watches above fired with the first.
            // So a deep path costs one walk up, not one per level.
            if (!notified) Changed(node.get(), NOTIFY_NAMES, fire);
            notified = true;
            if (created) *created = true;
            node = std::move(child);
        } else {
            node = it->second;
        }
    }
    out = std::move(node);
    return ERROR_SUCCESS;
}

// Walks the tree with a stack of its own, not by recursion, so the depth of
// the tree never bears on the thread's stack. Keys come in the same order as
// a walk by recursion would give: a key, then its subkeys in name order.
void VisitNode(const Node& top, TreeVisitor& visitor) REQUIRES(TreeLock()) {
    struct Pending {
        const Node* node;
        size_t depth;
        size_t pathLength;
    };
    // Each entry carries its depth and whole path length, so no path string is built. The root
    // starts at depth 0 with length 0.
    std::vector<Pending> pending{{&top, 0, 0}};
    while (!pending.empty()) {
        const Pending key = pending.back();
        pending.pop_back();
        visitor.OnKey(key.depth, key.node->name, key.pathLength);
        for (const auto& [name, value] : key.node->values) visitor.OnValue(value);
        // Example: under the root, "A" gets prefix 0 and length 1. Its child "B" gets prefix 1+1=2
        // and length 3, the length of "A\B".
        const size_t prefix = key.depth == 0 ? 0 : key.pathLength + 1;  // the path and a backslash
        // Children are pushed in reverse so the smallest name is popped, and visited, first.
        for (auto it = key.node->children.rbegin(); it != key.node->children.rend(); ++it)
            pending.push_back({it->second.get(), key.depth + 1, prefix + it->second->name.size()});
    }
}

// The records of a walk, each key with its whole path.
class Exporter final : public TreeVisitor {
public:
    void OnKey(size_t depth, std::string_view name, size_t pathLength) override {
        // The path so far runs through the parent (the key before, or one of
        // its subkeys): keep the parent's path and add this name.
        m_path.resize(pathLength - name.size() - (depth > 1 ? 1 : 0));
        if (depth > 1) m_path += '\\';
        m_path += name;
        // Values arrive right after their key, so OnValue appends to this last record.
        m_out.push_back(KeyRecord{m_path, {}});
    }
    void OnValue(const ValueRecord& value) override { m_out.back().values.push_back(value); }
    std::vector<KeyRecord> Take() { return std::move(m_out); }

private:
    std::string m_path;
    std::vector<KeyRecord> m_out;
};

}  // namespace

std::string QualifiedFaultPoint(std::string_view point, std::string_view qualifier) {
    std::string s(point);
    s += ':';
    s += qualifier;
    return s;
}

Key::~Key() { Close(); }

// The moved-from key ends with a null node and id 0. Its destructor's Close then returns at once,
// touching no watches.
Key::Key(Key&& other) noexcept : m_node(std::move(other.m_node)), m_id(other.m_id) { other.m_id = 0; }

Key& Key::operator=(Key&& other) noexcept {
    if (this != &other) {
        // This key's own watches are fired and dropped before it takes over the other key's node.
        Close();
        m_node = std::move(other.m_node);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

uint32_t Key::Open(Root root, std::string_view path, Key& key) {
    BuildWorldFor(root);
    // The key is closed before any failure can return, so on error it is left invalid.
    key.Close();
    if (uint32_t e = FaultStatus(FAULT_OPEN, path)) return e;
    std::vector<Event> fire;
    std::shared_ptr<Node> node;
    LockGuard g(TreeLock());
    // fire stays empty here: Resolve adds events only when it makes a key.
    if (uint32_t e = Resolve(RootNode(root), path, false, node, nullptr, fire)) return e;
    key.m_node = std::move(node);
    key.m_id = g_nextKeyId++;
    return ERROR_SUCCESS;
}

uint32_t Key::Open(const Key& parent, std::string_view path, Key& key) {
    // With parent and key the same object, key.Close() would drop the parent's node before it is
    // read.
    if (&parent == &key) return ERROR_INVALID_PARAMETER;
    key.Close();
    if (!parent.m_node) return ERROR_INVALID_HANDLE;
    if (uint32_t e = FaultStatus(FAULT_OPEN, path)) return e;
    std::vector<Event> fire;
    std::shared_ptr<Node> node;
    LockGuard g(TreeLock());
    // Resolve receives a copy of the parent's shared_ptr. A parent deleted meanwhile gives
    // ERROR_KEY_DELETED.
    if (uint32_t e = Resolve(parent.m_node, path, false, node, nullptr, fire)) return e;
    key.m_node = std::move(node);
    key.m_id = g_nextKeyId++;
    return ERROR_SUCCESS;
}

uint32_t Key::Create(Root root, std::string_view path, Key& key, bool* created) {
    BuildWorldFor(root);
    key.Close();
    if (uint32_t e = FaultStatus(FAULT_CREATE, path)) return e;
    std::vector<Event> fire;
    uint32_t status;
    {
        std::shared_ptr<Node> node;
        LockGuard g(TreeLock());
        status = Resolve(RootNode(root), path, true, node, created, fire);
        if (status == ERROR_SUCCESS) {
            key.m_node = std::move(node);
            key.m_id = g_nextKeyId++;
        }
    }
    // Events are set after the lock is released. A failed Resolve made no key, so fire is empty
    // then.
    SetAll(fire);
    return status;
}

uint32_t Key::DeleteTree(Root root, std::string_view path) {
    BuildWorldFor(root);
    // The empty path would resolve to the root, which has no parent to remove it from.
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    if (uint32_t e = FaultStatus(FAULT_DELETE, path)) return e;
    std::vector<Event> fire;
    {
        LockGuard g(TreeLock());
        std::shared_ptr<Node> node;
        if (uint32_t e = Resolve(RootNode(root), path, false, node, nullptr, fire)) return e;
        // The parent is read before MarkDeleted clears it. A non-empty path guarantees a node
        // below the root, so it is not null.
        Node* parent = node->parent;
        MarkDeleted(node.get(), fire);
        parent->children.erase(node->name);
        // The node's own watches were fired by MarkDeleted. This wakes the parent's plain watches
        // and its ancestors' subtree watches for the lost name.
        Changed(parent, NOTIFY_NAMES, fire);
    }
    SetAll(fire);
    return ERROR_SUCCESS;
}

uint32_t Key::Close() {
    // Closing a closed key returns ERROR_INVALID_HANDLE; the destructor ignores the status.
    if (!m_node) return ERROR_INVALID_HANDLE;
    std::vector<Event> fire;
    {
        LockGuard g(TreeLock());
        auto& w = m_node->watches;
        for (auto it = w.begin(); it != w.end();) {
            // Only watches armed through this key's id are fired. Other keys open on the same node
            // keep theirs.
            if (it->owner == m_id) {
                fire.push_back(it->event);
                it = w.erase(it);
            } else {
                ++it;
            }
        }
    }
    m_node.reset();
    m_id = 0;
    SetAll(fire);
    return ERROR_SUCCESS;
}

// Reads the node's deleted flag, hence the lock requirement.
uint32_t Key::Usable() const {
    if (!m_node) return ERROR_INVALID_HANDLE;
    if (m_node->deleted) return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

uint32_t Key::QueryInfo(uint32_t& subkeyCount, uint32_t* valueCount) const {
    if (uint32_t e = FaultStatus(FAULT_QUERY_INFO)) return e;
    LockGuard g(TreeLock());
    if (uint32_t e = Usable()) return e;
    subkeyCount = static_cast<uint32_t>(m_node->children.size());
    if (valueCount) *valueCount = static_cast<uint32_t>(m_node->values.size());
    return ERROR_SUCCESS;
}

uint32_t Key::EnumSubkey(uint32_t index, std::string& name, size_t capacity) const {
    if (uint32_t e = FaultStatus(FAULT_ENUM_KEY)) return e;
    LockGuard g(TreeLock());
    if (uint32_t e = Usable()) return e;
    if (index >= m_node->children.size()) return ERROR_NO_MORE_ITEMS;
    auto it = m_node->children.begin();
    // std::map has no random access, so each call steps index entries from the first child.
    std::advance(it, index);
    // capacity counts a terminating zero: a 5-byte name needs 6. The default fits any name up to
    // MAX_KEY_NAME.
    if (it->second->name.size() + 1 > capacity) return ERROR_MORE_DATA;
    name = it->second->name;
    return ERROR_SUCCESS;
}

uint32_t Key::QueryValue(std::string_view name, std::span<uint8_t> buffer, uint32_t& size, ValueType* type) const {
    if (uint32_t e = FaultStatus(FAULT_QUERY_VALUE, name)) return e;
    LockGuard g(TreeLock());
    if (uint32_t e = Usable()) return e;
    auto it = m_node->values.find(name);
    if (it == m_node->values.end()) return ERROR_FILE_NOT_FOUND;
    const auto& data = it->second.data;
    if (type) *type = it->second.type;
    // size is set before the buffer checks, so both a size query and ERROR_MORE_DATA report the
    // bytes needed.
    size = static_cast<uint32_t>(data.size());
    if (buffer.empty()) return ERROR_SUCCESS;
    if (buffer.size() < data.size()) return ERROR_MORE_DATA;
    // memcpy is skipped for an empty value.
    if (!data.empty()) std::memcpy(buffer.data(), data.data(), data.size());
    return ERROR_SUCCESS;
}

uint32_t Key::QueryString(std::string_view name, std::string& value) const {
    if (uint32_t e = FaultStatus(FAULT_QUERY_VALUE, name)) return e;
    LockGuard g(TreeLock());
    if (uint32_t e = Usable()) return e;
    auto it = m_node->values.find(name);
    if (it == m_node->values.end()) return ERROR_FILE_NOT_FOUND;
    if (it->second.type != ValueType::String) return ERROR_UNSUPPORTED_TYPE;
    const auto& data = it->second.data;
    size_t n = data.size();
    // Only one trailing zero is dropped. A string stored raw without one, via SetValue, comes back
    // whole, and inner zeros stay.
    if (n > 0 && data[n - 1] == 0) --n;
    value.assign(reinterpret_cast<const char*>(data.data()), n);
    return ERROR_SUCCESS;
}

uint32_t Key::QueryDword(std::string_view name, uint32_t& value) const {
    if (uint32_t e = FaultStatus(FAULT_QUERY_VALUE, name)) return e;
    LockGuard g(TreeLock());
    if (uint32_t e = Usable()) return e;
    auto it = m_node->values.find(name);
    if (it == m_node->values.end()) return ERROR_FILE_NOT_FOUND;
    // A Dword must be exactly 4 bytes; one imported with another length is refused.
    if (it->second.type != ValueType::Dword || it->second.data.size() != 4) return ERROR_UNSUPPORTED_TYPE;
    const auto& d = it->second.data;
    // Little-endian, matching SetDword: bytes 01 00 00 00 read as 1.
    value = static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 | static_cast<uint32_t>(d[2]) << 16 |
            static_cast<uint32_t>(d[3]) << 24;
    return ERROR_SUCCESS;
}

uint32_t Key::QueryBinary(std::string_view name, std::vector<uint8_t>& value) const {
    if (uint32_t e = FaultStatus(FAULT_QUERY_VALUE, name)) return e;
    LockGuard g(TreeLock());
    if (uint32_t e = Usable()) return e;
    auto it = m_node->values.find(name);
    if (it == m_node->values.end()) return ERROR_FILE_NOT_FOUND;
    if (it->second.type != ValueType::Binary) return ERROR_UNSUPPORTED_TYPE;
    value = it->second.data;
    return ERROR_SUCCESS;
}

uint32_t Key::SetRaw(std::string_view name, ValueType type, std::vector<uint8_t> data) {
    if (uint32_t e = FaultStatus(FAULT_SET_VALUE, name)) return e;
    std::vector<Event> fire;
    {
        LockGuard g(TreeLock());
        if (uint32_t e = Usable()) return e;
        auto it = m_node->values.find(name);
        if (it == m_node->values.end()) {
            // The record keeps the name's case from its first set. A later set in another case
            // replaces only the type and data.
            m_node->values.emplace(std::string(name), ValueRecord{std::string(name), type, std::move(data)});
        } else {
            it->second.type = type;
            it->second.data = std::move(data);
        }
        // Fires even when the new data equals the old.
        Changed(m_node.get(), NOTIFY_VALUES, fire);
    }
    SetAll(fire);
    return ERROR_SUCCESS;
}

uint32_t Key::SetString(std::string_view name, std::string_view value) {
    std::vector<uint8_t> data(value.begin(), value.end());
    // Stored with its terminating zero, so "ab" takes 3 bytes.
    data.push_back(0);
    return SetRaw(name, ValueType::String, std::move(data));
}

uint32_t Key::SetDword(std::string_view name, uint32_t value) {
    // The low byte goes first: 0x01020304 is stored as 04 03 02 01.
    std::vector<uint8_t> data{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return SetRaw(name, ValueType::Dword, std::move(data));
}

uint32_t Key::SetBinary(std::string_view name, std::span<const uint8_t> value) {
    return SetRaw(name, ValueType::Binary, std::vector<uint8_t>(value.begin(), value.end()));
}

uint32_t Key::SetValue(std::string_view name, ValueType type, std::span<const uint8_t> data) {
    return SetRaw(name, type, std::vector<uint8_t>(data.begin(), data.end()));
}

uint32_t Key::DeleteValue(std::string_view name) {
    // This uses the same fault point as DeleteTree.
    if (uint32_t e = FaultStatus(FAULT_DELETE, name)) return e;
    std::vector<Event> fire;
    {
        LockGuard g(TreeLock());
        if (uint32_t e = Usable()) return e;
        auto it = m_node->values.find(name);
        if (it == m_node->values.end()) return ERROR_FILE_NOT_FOUND;
        m_node->values.erase(it);
        Changed(m_node.get(), NOTIFY_VALUES, fire);
    }
    SetAll(fire);
    return ERROR_SUCCESS;
}

uint32_t Key::NotifyChange(bool watchSubtree, uint32_t filter, const Event& event) {
    if (uint32_t e = FaultStatus(FAULT_NOTIFY)) return e;
    // The filter needs at least one of the two bits and no others. 0x5 passes; 0 or 0x2 give
    // ERROR_INVALID_PARAMETER.
    if ((filter & (NOTIFY_NAMES | NOTIFY_VALUES)) == 0 || (filter & ~(NOTIFY_NAMES | NOTIFY_VALUES)) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!event.IsValid()) return ERROR_INVALID_HANDLE;
    LockGuard g(TreeLock());
    if (uint32_t e = Usable()) return e;
    // One key may arm several watches. Each stays until a matching change, Close, or deletion of
    // this subtree fires it.
    m_node->watches.push_back(detail::Watch{m_id, watchSubtree, filter, event});
    return ERROR_SUCCESS;
}

std::vector<KeyRecord> ExportTree(Root root) {
    Exporter exporter;
    VisitTree(root, exporter);
    return exporter.Take();
}

void VisitTree(Root root, TreeVisitor& visitor) {
    // The lock is held for the whole walk, so the visitor sees one consistent tree.
    LockGuard g(TreeLock());
    VisitNode(*RootNode(root), visitor);
}

uint32_t ImportTree(Root root, const std::vector<KeyRecord>& keys) {
    // Records are applied in order. The first failure returns and leaves earlier keys and values
    // in place. Create makes missing parents, so records need not come parents first.
    for (const KeyRecord& record : keys) {
        Key key;
        // Each record's key closes when it leaves scope at the end of the iteration.
        if (uint32_t e = Key::Create(root, record.path, key)) return e;
        for (const ValueRecord& value : record.values) {
            if (uint32_t e = key.SetValue(value.name, value.type, value.data)) return e;
        }
    }
    return ERROR_SUCCESS;
}

void ClearTree(Root root) {
    std::vector<Event> fire;
    {
        LockGuard g(TreeLock());
        Node& top = *RootNode(root);
        // The root itself is not marked deleted and its own watches are not fired wholesale. They
        // are woken below, once for each kind that actually changed.
        for (auto& [name, child] : top.children) MarkDeleted(child.get(), fire);
        const bool hadKeys = !top.children.empty();
        const bool hadValues = !top.values.empty();
        top.children.clear();
        top.values.clear();
        // An already empty root fires nothing.
        if (hadKeys) Changed(&top, NOTIFY_NAMES, fire);
        if (hadValues) Changed(&top, NOTIFY_VALUES, fire);
    }
    SetAll(fire);
}

void SetLocalMachineFiller(LocalMachineFiller filler) {
    deviceworld::NoteChosen();
    // The release store pairs with the acquire load in BuildWorldFor.
    g_localMachineFiller.store(filler, std::memory_order_release);
}

}  // namespace platform::registry
