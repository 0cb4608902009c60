#pragma once

#include <exception>
#include <string>

namespace korvane::utility {

/// The one exception type of the system: a message of at most 255 characters, the full class
/// name of the thrower and the method name. Class and method names are static texts (string
/// literals) and are not copied. The full text is "message\n\t[ class.method ]".
/// A plain value; `what` fills a per-object cache, so one object is not shared between threads.
class Exception : public std::exception {
public:
    static constexpr int messageCapacity = 256;

    Exception() noexcept;
    Exception(const char* message, const char* className, const char* methodName) noexcept;
    Exception(const std::string& message, const char* className, const char* methodName) noexcept;
    Exception(const Exception& other) noexcept;
    Exception& operator=(const Exception& other) noexcept;

    ~Exception() override;
    const char* what() const noexcept override;
    virtual void getText(std::string& text) const;
    virtual void appendMessage(std::string& text) const;
    virtual void appendLocation(std::string& text) const;
    virtual void assign(const Exception& other) noexcept;

    const char* getMessage() const noexcept { return message_; }

    const char* getClassName() const noexcept { return className_; }

    const char* getMethodName() const noexcept { return methodName_; }

private:
    void setMessage(const char* message) noexcept;

    char message_[messageCapacity];
    const char* className_;
    const char* methodName_;
    mutable std::string text_;
};

/// The full text of the exception being handled; called only inside a catch block. An
/// `Exception` gives its own text; a standard exception (such as a failed allocation or a
/// stream failure from a library) gives its `what` as the message of an `Exception` of unknown
/// class and method, so that the reason is not lost; anything else gives the text of a default
/// `Exception`. Empty only when the text itself cannot be built (no memory).
std::string caughtExceptionText() noexcept;

}  // namespace korvane::utility
