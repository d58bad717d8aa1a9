/* SPDX-License-Identifier: MIT */
// A growable array of bytes owned by its message: the radio interface and
// capability lists that a TLV carries after their count. Like a short
// std::string it keeps up to INLINE bytes in itself and takes a heap block only
// for more, so the usual lists of a few entries cost no allocation. It offers
// the members of std::vector<uint8_t> that its readers use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

class ByteList {
public:
    static constexpr size_t INLINE = 16;

    using value_type = uint8_t;
    using size_type = size_t;
    using reference = uint8_t&;
    using const_reference = const uint8_t&;
    using iterator = uint8_t*;
    using const_iterator = const uint8_t*;

    ByteList() = default;
    ByteList(std::initializer_list<uint8_t> bytes) { Append(bytes.begin(), bytes.size()); }
    ByteList(const ByteList& other) { Append(other.data(), other.size()); }
    ByteList(ByteList&& other) noexcept { Take(other); }
    ByteList& operator=(const ByteList& other) {
        if (this != &other) {
            clear();
            Append(other.data(), other.size());
        }
        return *this;
    }
    ByteList& operator=(ByteList&& other) noexcept {
        if (this != &other) {
            delete[] m_heap;
            m_heap = nullptr;
            Take(other);
        }
        return *this;
    }
    ~ByteList() { delete[] m_heap; }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity; }
    uint8_t* data() { return m_heap ? m_heap : m_inline; }
    const uint8_t* data() const { return m_heap ? m_heap : m_inline; }
    uint8_t& operator[](size_t i) { return data()[i]; }
    const uint8_t& operator[](size_t i) const { return data()[i]; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }

    void reserve(size_t n) {
        if (n > m_capacity) Grow(n);
    }
    void push_back(uint8_t value) {
        if (m_size == m_capacity) Grow(m_capacity * 2);
        data()[m_size++] = value;
    }
    // n bytes of value, the list's old contents dropped.
    void assign(size_t n, uint8_t value) {
        m_size = 0;
        reserve(n);
        std::memset(data(), value, n);
        m_size = n;
    }
    void clear() { m_size = 0; }

    std::vector<uint8_t> ToVector() const { return std::vector<uint8_t>(begin(), end()); }
    operator std::vector<uint8_t>() const { return ToVector(); }  // NOLINT: reads as the vector it stands for

    friend bool operator==(const ByteList& a, const ByteList& b) { return Same(a, b.data(), b.size()); }
    friend bool operator==(const ByteList& a, const std::vector<uint8_t>& b) { return Same(a, b.data(), b.size()); }

private:
    static bool Same(const ByteList& a, const uint8_t* bytes, size_t n) {
        return a.m_size == n && (n == 0 || std::memcmp(a.data(), bytes, n) == 0);
    }
    void Append(const uint8_t* bytes, size_t n) {
        reserve(m_size + n);
        if (n) std::memcpy(data() + m_size, bytes, n);
        m_size += n;
    }
    void Grow(size_t n) {
        uint8_t* bigger = new uint8_t[n];
        if (m_size) std::memcpy(bigger, data(), m_size);
        delete[] m_heap;
        m_heap = bigger;
        m_capacity = n;
    }
    // Takes other's bytes over (this holds no heap block) and leaves other empty.
    void Take(ByteList& other) noexcept {
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        if (other.m_heap) {
            m_heap = std::exchange(other.m_heap, nullptr);
        } else {
            std::memcpy(m_inline, other.m_inline, m_size);
        }
        other.m_size = 0;
        other.m_capacity = INLINE;
    }

    uint8_t* m_heap = nullptr;  // null while the bytes fit in m_inline
    size_t m_size = 0;
    size_t m_capacity = INLINE;
    uint8_t m_inline[INLINE];
};
