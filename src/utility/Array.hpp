#pragma once

#include "utility/Exception.hpp"

#include <cassert>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace korvane::utility {

/// A heap array that owns its elements, with a signed 32-bit length. `get` is forgiving (it
/// takes the element at |index| mod length); `operator[]` and `getMemory` are the unchecked
/// access for hot loops. Failing allocation throws `Exception` with the message
/// "Array<>::acquireMemory()\n\ncouldnt get memory\n" (class "korvane::utility::Array<>",
/// method "acquireMemory") and leaves the array as it was; `get` on an empty array throws
/// `Exception` "Array<>::get()\narray is empty" (method "get").
/// Elements must be default-constructible and copy-assignable. A plain value; one thread.
template <typename T>
class Array {
public:
    static constexpr const char* className = "korvane::utility::Array<>";

    /// The error of a failing allocation.
    static Exception memoryError() noexcept {
        return Exception("Array<>::acquireMemory()\n\ncouldnt get memory\n", className,
                         "acquireMemory");
    }

    /// The error of an element look-up in an empty array.
    static Exception emptyError() noexcept {
        return Exception("Array<>::get()\narray is empty", className, "get");
    }

    Array() noexcept = default;

    /// `length` default elements (none for a length below 0).
    explicit Array(int length) { acquireMemory(length, false); }

    Array(const Array& other) { copyFrom(other); }

    Array(Array&& other) noexcept { swap(other); }

    ~Array() { delete[] memory_; }

    /// Changes the length to `length` (below 0 counts as 0), keeping the first elements.
    void setLength(int length) { acquireMemory(length, true); }

    void swap(Array& other) noexcept {
        std::swap(memory_, other.memory_);
        std::swap(length_, other.length_);
        std::swap(capacity_, other.capacity_);
    }

    /// Adds one element at the end; the storage grows geometrically, so appending n elements
    /// costs O(n) in all. `value` may be an element of this array.
    void append(const T& value) {
        if (length_ == capacity_) {
            if (capacity_ == std::numeric_limits<std::int32_t>::max()) {
                throw memoryError();
            }
            const std::int64_t wanted = capacity_ < 4 ? 4 : std::int64_t{capacity_} * 2;
            const auto capacity =
                static_cast<std::int32_t>(wanted < std::numeric_limits<std::int32_t>::max()
                                              ? wanted
                                              : std::numeric_limits<std::int32_t>::max());
            T* memory = allocate(capacity);
            try {
                // The new element first, while `value` is intact even if it is one of the
                // elements about to be moved.
                memory[length_] = value;
                for (std::int32_t i = 0; i < length_; ++i) {
                    memory[i] = std::move_if_noexcept(memory_[i]);
                }
            } catch (...) {
                delete[] memory;
                throw;
            }
            delete[] memory_;
            memory_ = memory;
            capacity_ = capacity;
        } else {
            memory_[length_] = value;
        }
        ++length_;
    }

    /// Removes the element at `index`, moving the later ones down; ignored unless
    /// 0 <= index < length.
    void remove(int index) {
        if (index < 0 || index >= length_) {
            return;
        }
        for (std::int32_t i = index; i + 1 < length_; ++i) {
            memory_[i] = std::move(memory_[i + 1]);
        }
        --length_;
        // Releases whatever the vacated element held.
        memory_[length_] = T();
    }

    int getLength() const noexcept { return length_; }

    bool isEmpty() const noexcept { return length_ == 0; }

    /// The elements, contiguous; null when the array has never held any.
    T* getMemory() noexcept { return memory_; }

    const T* getMemory() const noexcept { return memory_; }

    /// The element at |index| mod length; `emptyError` when empty.
    T& get(int index) { return memory_[wrap(index)]; }

    const T& get(int index) const { return memory_[wrap(index)]; }

    /// Unchecked access, 0 <= index < length.
    T& operator[](int index) noexcept {
        assert(index >= 0 && index < length_);
        return memory_[index];
    }

    const T& operator[](int index) const noexcept {
        assert(index >= 0 && index < length_);
        return memory_[index];
    }

    T* begin() noexcept { return memory_; }

    T* end() noexcept { return memory_ + length_; }

    const T* begin() const noexcept { return memory_; }

    const T* end() const noexcept { return memory_ + length_; }

    /// Sets every element to the default value (0 for numbers).
    void zeroElements() {
        for (std::int32_t i = 0; i < length_; ++i) {
            memory_[i] = T();
        }
    }

    Array& operator=(const Array& other) {
        if (this != &other) {
            Array copy(other);
            swap(copy);
        }
        return *this;
    }

    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            Array taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    /// Makes the array `length` elements long (below 0 counts as 0). The same length changes
    /// nothing; otherwise `length` default elements replace the storage, the first
    /// min(old, new) of them copied from the old storage when `isKept` is true.
    void acquireMemory(int length, bool isKept) {
        const std::int32_t newLength = length < 0 ? 0 : length;
        if (newLength == length_) {
            return;
        }
        T* memory = newLength == 0 ? nullptr : allocate(newLength);
        if (isKept) {
            try {
                const std::int32_t kept = newLength < length_ ? newLength : length_;
                for (std::int32_t i = 0; i < kept; ++i) {
                    memory[i] = std::move_if_noexcept(memory_[i]);
                }
            } catch (...) {
                delete[] memory;
                throw;
            }
        }
        delete[] memory_;
        memory_ = memory;
        length_ = newLength;
        capacity_ = newLength;
    }

private:
    static T* allocate(std::int32_t count) {
        try {
            return new T[static_cast<std::size_t>(count)]();
        } catch (const std::bad_alloc&) {
            throw memoryError();
        }
    }

    std::int32_t wrap(int index) const {
        if (length_ == 0) {
            throw emptyError();
        }
        // The magnitude is taken unsigned, so the most negative int has one too.
        const std::uint32_t magnitude =
            index < 0 ? 0u - static_cast<std::uint32_t>(index) : static_cast<std::uint32_t>(index);
        return static_cast<std::int32_t>(magnitude % static_cast<std::uint32_t>(length_));
    }

    void copyFrom(const Array& other) {
        if (other.length_ == 0) {
            return;
        }
        T* memory = allocate(other.length_);
        try {
            for (std::int32_t i = 0; i < other.length_; ++i) {
                memory[i] = other.memory_[i];
            }
        } catch (...) {
            delete[] memory;
            throw;
        }
        memory_ = memory;
        length_ = other.length_;
        capacity_ = other.length_;
    }

    T* memory_ = nullptr;
    std::int32_t length_ = 0;
    // Elements beyond the length exist (default values) so that `append` need not
    // reallocate every time.
    std::int32_t capacity_ = 0;
};

}  // namespace korvane::utility
