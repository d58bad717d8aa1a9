/* SPDX-License-Identifier: MIT */
// Reference counting for messages and notices, which travel between threads and
// are destroyed by whichever holder releases the last reference.
#pragma once

#include <atomic>
#include <utility>

class IRCObject {
public:
    virtual int AddRef() = 0;
    virtual int GetRefCount() = 0;
    // Removes one reference; at 0 the object destroys itself and 0 is returned.
    virtual int Release() = 0;

protected:
    virtual ~IRCObject() = default;
};

// The one implementation of IRCObject: T followed by its count, 0 at creation.
template <class T>
class THeapObject final : public T {
public:
    template <class... Args>
    explicit THeapObject(Args&&... args) : T(std::forward<Args>(args)...) {}

    int AddRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    int GetRefCount() override { return m_refCount.load(std::memory_order_acquire); }
    int Release() override {
        // The only reference, the caller's: no other thread holds one, so none
        // can take or drop one meanwhile, and the object goes without a locked
        // instruction. The acquire orders the other holders' releases before it.
        if (m_refCount.load(std::memory_order_acquire) == 1) {
            delete this;
            return 0;
        }
        int count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) delete this;
        return count;
    }

private:
    std::atomic<int> m_refCount{0};
};

// Holds one reference to an IRCObject (or nothing).
template <class T>
class TRCPointer {
public:
    TRCPointer() = default;
    TRCPointer(T* p) : m_p(p) {  // NOLINT: implicit, like a raw pointer
        if (m_p) m_p->AddRef();
    }
    TRCPointer(const TRCPointer& other) : TRCPointer(other.m_p) {}
    TRCPointer(TRCPointer&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
    TRCPointer(const TRCPointer<U>& other) : TRCPointer(other.Get()) {}  // NOLINT: upcast
    ~TRCPointer() { Reset(); }

    TRCPointer& operator=(TRCPointer other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }

    void Reset() {
        if (T* p = std::exchange(m_p, nullptr)) p->Release();
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }
    template <class U>
    bool operator==(const TRCPointer<U>& other) const {
        return m_p == other.Get();
    }

private:
    T* m_p = nullptr;
};
