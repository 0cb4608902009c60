#pragma once

#include "utility/Exception.hpp"

#include <cstdint>
#include <string>

namespace korvane::system {

/// An `Exception` that also carries an operating-system error code and, optionally, the number
/// of one of the program's texts. The message part of the full text is that program text when
/// one is given and found, otherwise the message; when there is a code, it is followed by
/// "\n\t", the system's text for the code and "  (system code: " code ")".
///
/// The program's texts are looked up through one process-wide function, registered by the
/// program that owns the table (the desktop program); without one, the message stands.
/// A plain value like `Exception`.
class SystemException : public utility::Exception {
public:
    /// Returns the program's text for a number, or null when there is none.
    using ResourceTextLookup = const char* (*)(int resourceId);

    /// The message is "unknown exception"; the text comes from the program's text resourceId.
    SystemException(int resourceId, std::uint32_t systemCode, const char* className,
                    const char* methodName) noexcept;
    SystemException(const char* message, std::uint32_t systemCode, const char* className,
                    const char* methodName) noexcept;
    SystemException(const std::string& message, std::uint32_t systemCode, const char* className,
                    const char* methodName) noexcept;

    void appendMessage(std::string& text) const override;

    /// Copies message and location, and resource number and code when other is a
    /// `SystemException` (both become 0 otherwise, so the text reads as other's).
    void assign(const utility::Exception& other) noexcept override;

    /// Appends the system's text for the code without its line end, or "unknown system error"
    /// when the system has none.
    virtual void appendSystemMessage(std::string& text) const;

    int getResourceId() const noexcept { return resourceId_; }

    std::uint32_t getSystemCode() const noexcept { return systemCode_; }

    /// Registers the lookup of the program's texts for all threads; null removes it.
    static void setResourceTextLookup(ResourceTextLookup lookup) noexcept;

private:
    std::int32_t resourceId_;
    std::uint32_t systemCode_;
};

}  // namespace korvane::system
