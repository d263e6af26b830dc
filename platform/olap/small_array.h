#pragma once
// An array of plain numbers that keeps up to N of them in itself and takes memory of its own only
// beyond that: a cell's members, one a hierarchy, are copied and made by the ten thousand (every
// entry of a cube's write-back holds one, every cell read makes one), and each of those made as a
// vector was an allocation, the heap's pages touched one by one as it grew. The calls a cell's
// members need, as std::vector has them.
//
//   SmallArray<int, 8> members(hierarchies, -1);
//   members[h] = m;

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>

namespace vt::olap {

template <typename T, size_t N>
class SmallArray {
    static_assert(std::is_trivially_copyable_v<T>, "the numbers are copied as bytes");

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;

    SmallArray() = default;
    SmallArray(size_t n, T value) { assign(n, value); }
    explicit SmallArray(size_t n) { assign(n, T()); }
    SmallArray(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    SmallArray(const SmallArray& other) { assign(other.begin(), other.end()); }
    SmallArray(SmallArray&& other) noexcept { take(other); }
    SmallArray& operator=(const SmallArray& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    SmallArray& operator=(SmallArray&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~SmallArray() { release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return heap_ ? heap_ : inline_; }
    const T* data() const { return heap_ ? heap_ : inline_; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    void clear() { size_ = 0; }
    void reserve(size_t n) {
        if (n <= capacity_) return;
        T* grown = new T[n];
        std::copy(begin(), end(), grown);
        delete[] heap_;
        heap_ = grown;
        capacity_ = static_cast<uint32_t>(n);
    }
    void resize(size_t n, T value = T()) {
        reserve(n);
        if (n > size_) std::fill(data() + size_, data() + n, value);
        size_ = static_cast<uint32_t>(n);
    }
    void push_back(T value) {
        if (size_ == capacity_) reserve(size_t(capacity_) * 2);
        data()[size_++] = value;
    }
    void assign(size_t n, T value) {
        clear();
        resize(n, value);
    }
    template <typename It>
        requires std::forward_iterator<It>
    void assign(It first, It last) {
        const auto n = static_cast<size_t>(std::distance(first, last));
        clear();
        reserve(n);
        std::copy(first, last, data());
        size_ = static_cast<uint32_t>(n);
    }

    friend bool operator==(const SmallArray& a, const SmallArray& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

private:
    void release() {
        delete[] heap_;
        heap_ = nullptr;
        capacity_ = N;
        size_ = 0;
    }
    void take(SmallArray& other) {
        if (other.heap_) {
            heap_ = other.heap_;
            capacity_ = other.capacity_;
            other.heap_ = nullptr;
            other.capacity_ = N;
        } else {
            std::copy(other.inline_, other.inline_ + other.size_, inline_);
        }
        size_ = other.size_;
        other.size_ = 0;
    }

    T* heap_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = N;
    T inline_[N];
};

}  // namespace vt::olap
