#include "platform_ui/GuardedCall.hpp"

#include "utility/Exception.hpp"
#include "utility/Logger.hpp"

namespace lumicorder2::platform_ui {

std::optional<std::string> GuardedCall::run(const std::function<void()>& handler) noexcept {
    std::string text;
    try {
        handler();
        return std::nullopt;
    } catch (...) {
        text = korvane::utility::caughtExceptionText();
    }
    try {
        korvane::utility::Logger log;
        log << "***  " << text;
    } catch (...) {
        // The log is the last resort; a failure to write it must not leave the handler.
    }
    return text;
}

}  // namespace lumicorder2::platform_ui
