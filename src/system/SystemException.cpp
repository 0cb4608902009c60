/*
 * Builds the text of an error from two sources: a program text or message, and the system's words
 * for its code. The program text comes through a process-wide function pointer that one thread may
 * register while others are formatting errors. The number 0 stands for "none" both in the resource
 * number and in the system code, and the formatting and assignment rely on that.
 */
#include "system/SystemException.hpp"

#include <atomic>
#include <cctype>
#include <system_error>

namespace korvane::system {

namespace {

// A local static is made on first use, so the lookup can be registered or read even while other
// static objects are being initialised.
std::atomic<SystemException::ResourceTextLookup>& resourceTextLookup() {
    static std::atomic<SystemException::ResourceTextLookup> lookup{nullptr};
    return lookup;
}

bool startsWithIgnoringCase(const std::string& text, const std::string& start) {
    if (text.size() < start.size()) {
        return false;
    }
    for (std::size_t i = 0; i < start.size(); ++i) {
        // tolower is undefined for negative values, which a plain char can have for bytes above
        // 127.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(start[i]))) {
            return false;
        }
    }
    return true;
}

// The C libraries do not fail for codes they do not know; they make up a text such as
// "Unknown error 1234" (glibc, macOS, the Microsoft runtime) or "No error information" (musl).
bool isMadeUpText(const std::string& text) {
    return text.empty() || startsWithIgnoringCase(text, "unknown error") ||
           startsWithIgnoringCase(text, "no error information");
}

}  // namespace

SystemException::SystemException(int resourceId, std::uint32_t systemCode, const char* className,
                                 const char* methodName) noexcept
    : Exception(static_cast<const char*>(nullptr), className, methodName),
      resourceId_(resourceId),
      systemCode_(systemCode) {}

SystemException::SystemException(const char* message, std::uint32_t systemCode,
                                 const char* className, const char* methodName) noexcept
    : Exception(message, className, methodName), resourceId_(0), systemCode_(systemCode) {}

SystemException::SystemException(const std::string& message, std::uint32_t systemCode,
                                 const char* className, const char* methodName) noexcept
    : SystemException(message.c_str(), systemCode, className, methodName) {}

void SystemException::appendMessage(std::string& text) const {
    // Loaded once, so that a lookup removed by another thread between the test and the call cannot
    // turn into a call through null.
    const ResourceTextLookup lookup = resourceTextLookup().load();
    const char* resourceText =
        resourceId_ != 0 && lookup != nullptr ? lookup(resourceId_) : nullptr;
    // An empty program text counts as not found, and the message is used instead.
    if (resourceText != nullptr && resourceText[0] != '\0') {
        text += resourceText;
    } else {
        Exception::appendMessage(text);
    }
    // For code 2 on Linux this adds a new line, a tab and "No such file or directory  (system
    // code: 2)".
    if (systemCode_ != 0) {
        text += "\n\t";
        appendSystemMessage(text);
        text += "  (system code: ";
        text += std::to_string(systemCode_);
        text += ")";
    }
}

void SystemException::assign(const utility::Exception& other) noexcept {
    if (&other == this) {
        return;
    }
    Exception::assign(other);
    const auto* system = dynamic_cast<const SystemException*>(&other);
    // Set to 0 for a plain Exception; keeping the old values would mix this object's former code
    // into the other's text.
    resourceId_ = system != nullptr ? system->resourceId_ : 0;
    systemCode_ = system != nullptr ? system->systemCode_ : 0;
}

void SystemException::appendSystemMessage(std::string& text) const {
    std::string message = std::system_category().message(static_cast<int>(systemCode_));
    // Some systems end their messages with a line break, which would separate the text from the
    // code that follows it.
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
        message.pop_back();
    }
    text += isMadeUpText(message) ? "unknown system error" : message;
}

void SystemException::setResourceTextLookup(ResourceTextLookup lookup) noexcept {
    resourceTextLookup().store(lookup);
}

}  // namespace korvane::system
