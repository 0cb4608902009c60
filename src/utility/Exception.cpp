/*
 * Holds an error's message together with the class and method it came from, and turns caught
 * exceptions into text. The message sits in a fixed buffer, so setting it needs no allocation;
 * what() composes the full text on demand. caughtExceptionText wraps foreign exceptions in an
 * Exception, so that their text has the same layout.
 */
#include "utility/Exception.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace korvane::utility {

namespace {

constexpr const char* unknownMessage = "unknown exception";
constexpr const char* unknownClass = "unknown-class";
constexpr const char* unknownMethod = "unknown-method";

}  // namespace

Exception::Exception() noexcept : Exception(unknownMessage, unknownClass, unknownMethod) {}

Exception::Exception(const char* message, const char* className, const char* methodName) noexcept
    : className_(className != nullptr ? className : unknownClass),
      methodName_(methodName != nullptr ? methodName : unknownMethod) {
    setMessage(message != nullptr ? message : unknownMessage);
}

Exception::Exception(const std::string& message, const char* className,
                     const char* methodName) noexcept
    : Exception(message.c_str(), className, methodName) {}

Exception::Exception(const Exception& other) noexcept
    : std::exception(other), className_(other.className_), methodName_(other.methodName_) {
    // text_ is not copied, since what() rebuilds it and copying a string could throw inside this
    // noexcept constructor.
    setMessage(other.message_);
}

Exception& Exception::operator=(const Exception& other) noexcept {
    assign(other);
    return *this;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
    try {
        // Each call rewrites text_, even though the method is const: a pointer from an earlier
        // call may become invalid, and two threads must not call it on one object at once.
        getText(text_);
        return text_.c_str();
    } catch (...) {
        // Composing may run out of memory; the plain message needs none, but lacks the location.
        return message_;
    }
}

void Exception::getText(std::string& text) const {
    text.clear();
    appendMessage(text);
    text += "\n\t";
    appendLocation(text);
}

void Exception::appendMessage(std::string& text) const {
    text += message_;
}

void Exception::appendLocation(std::string& text) const {
    text += "[ ";
    text += className_;
    text += ".";
    text += methodName_;
    text += " ]";
}

void Exception::assign(const Exception& other) noexcept {
    if (&other == this) {
        return;
    }
    setMessage(other.message_);
    className_ = other.className_;
    methodName_ = other.methodName_;
}

void Exception::setMessage(const char* message) noexcept {
    // A longer message is cut to leave room for the terminator.
    const std::size_t length = std::min(std::strlen(message), std::size_t{messageCapacity - 1});
    if (message != message_) {
        std::memmove(message_, message, length);
    }
    message_[length] = '\0';
}

std::string caughtExceptionText() noexcept {
    try {
        try {
            // Rethrows the exception being handled, so call this only from within a catch block:
            // with none active, throw ends the program through std::terminate.
            throw;
        } catch (const Exception& exception) {
            return exception.what();
        } catch (const std::bad_alloc&) {
            // The returned string copies the text before the temporary Exception is destroyed.
            return Exception("couldnt get memory", nullptr, nullptr).what();
        } catch (const std::exception& exception) {
            return Exception(exception.what(), nullptr, nullptr).what();
        } catch (...) {
            return Exception().what();
        }
    } catch (...) {
        // Building the string can itself throw; an empty result keeps the noexcept promise.
        return std::string();
    }
}

}  // namespace korvane::utility
