#pragma once

#include "utility/Array.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace korvane::utility {

/// A width x height grid of elements over an `Array<T>`, row-major with the first row at the
/// top: element (x, y) is element x + y * width. Sizes are limited to width * height <=
/// 2147483647; `setSize` outside that throws `Exception` "Sheet<>::setSize()\nsize not within
/// range" (class "korvane::utility::Sheet<>", method "setSize"), `clone` without memory throws
/// "Sheet<>::clone()\ncouldnt get memory" (method "clone"), and the `Array<>` exceptions pass
/// through. Row and element look-ups wrap around (|y| mod height), so they never leave the
/// storage; `getRow` and `getMemory` are the access for hot loops. Images derive from it; a
/// derived class that overrides one of a const/non-const pair overrides both. A plain value;
/// one thread.
template <typename T>
class Sheet {
public:
    static constexpr const char* className = "korvane::utility::Sheet<>";

    /// The error of a size out of range (negative, or more than 2147483647 elements).
    static Exception sizeError() noexcept {
        return Exception("Sheet<>::setSize()\nsize not within range", className, "setSize");
    }

    /// The error of a copy that cannot get its memory.
    static Exception cloneError() noexcept {
        return Exception("Sheet<>::clone()\ncouldnt get memory", className, "clone");
    }

    /// The error of a row look-up in a sheet of height 0.
    static Exception emptyError() noexcept {
        return Exception("Sheet<>::getRow()\nsheet is empty", className, "getRow");
    }

    Sheet() noexcept = default;

    Sheet(int width, int height) { Sheet::setSize(width, height); }

    Sheet(const Sheet&) = default;
    Sheet(Sheet&&) noexcept = default;

    virtual ~Sheet() = default;

    /// Requires width >= 0, height >= 0 and, unless height is 0, width <= 2147483647 / height.
    /// The elements keep their values only when width * height is unchanged (even if the
    /// shape changes); otherwise all become default values. On failure nothing changes.
    virtual void setSize(int width, int height) {
        if (width < 0 || height < 0 ||
            (height != 0 && width > std::numeric_limits<std::int32_t>::max() / height)) {
            throw sizeError();
        }
        elements_.acquireMemory(width * height, false);
        width_ = width;
        height_ = height;
    }

    virtual int getLength() const { return elements_.getLength(); }

    virtual int getWidth() const { return width_; }

    virtual int getHeight() const { return height_; }

    virtual T* getMemory() { return elements_.getMemory(); }

    virtual const T* getMemory() const { return elements_.getMemory(); }

    /// The first element of row |y| mod height; `emptyError` when the height is 0.
    virtual T* getRow(int y) { return elements_.getMemory() + rowOffset(y); }

    virtual const T* getRow(int y) const { return elements_.getMemory() + rowOffset(y); }

    /// Element x + y * width of the storage, wrapped like `Array<>::get`.
    virtual T& get(int x, int y) { return elements_[elementIndex(x, y)]; }

    virtual const T& get(int x, int y) const { return elements_[elementIndex(x, y)]; }

    virtual T& get(int index) { return elements_.get(index); }

    virtual const T& get(int index) const { return elements_.get(index); }

    virtual void zeroElements() { elements_.zeroElements(); }

    /// A copy of this sheet's own part (a derived class's members are not copied unless it
    /// overrides this).
    virtual std::unique_ptr<Sheet> clone() const {
        try {
            return std::make_unique<Sheet>(*this);
        } catch (const Exception&) {
            // The elements' allocation failed.
            throw cloneError();
        } catch (const std::bad_alloc&) {
            throw cloneError();
        }
    }

    Sheet& operator=(const Sheet& other) {
        if (this != &other) {
            // The elements first: if they cannot be copied, the size stays as it was too.
            elements_ = other.elements_;
            width_ = other.width_;
            height_ = other.height_;
        }
        return *this;
    }

    Sheet& operator=(Sheet&& other) noexcept = default;

private:
    std::size_t rowOffset(int y) const {
        if (height_ == 0) {
            throw emptyError();
        }
        const std::uint32_t magnitude =
            y < 0 ? 0u - static_cast<std::uint32_t>(y) : static_cast<std::uint32_t>(y);
        return static_cast<std::size_t>(magnitude % static_cast<std::uint32_t>(height_)) *
               static_cast<std::size_t>(width_);
    }

    int elementIndex(int x, int y) const {
        const std::int64_t length = elements_.getLength();
        if (length == 0) {
            throw Array<T>::emptyError();
        }
        // In 64 bits, x + y * width cannot overflow for any int x and y.
        const std::int64_t index = std::int64_t{x} + std::int64_t{y} * width_;
        const std::uint64_t magnitude =
            index < 0 ? 0u - static_cast<std::uint64_t>(index) : static_cast<std::uint64_t>(index);
        return static_cast<int>(magnitude % static_cast<std::uint64_t>(length));
    }

    Array<T> elements_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace korvane::utility
