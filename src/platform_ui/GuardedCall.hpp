#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumicorder2::platform_ui {

/// The one catch that every window, pane and dialog handler runs inside: an `Exception` is
/// logged as "***  " followed by its text, any other exception as "***  " followed by the text
/// of a default `Exception`, and the caller learns the text to show or act on. The window
/// thread.
class GuardedCall {
public:
    /// Runs the handler; returns none when it returned normally, otherwise the logged text.
    static std::optional<std::string> run(const std::function<void()>& handler) noexcept;

    GuardedCall() = delete;
};

}  // namespace lumicorder2::platform_ui
