#pragma once

#include <ostream>
#include <sstream>
#include <string>

namespace korvane::utility {

/// Collects one log entry with stream insertions and hands it to the process-wide log when it
/// is destroyed; an empty entry writes nothing. Booleans are written as words, floating-point
/// numbers in fixed notation with six decimals, numbers in the classic "C" locale. While the
/// log is off, insertions do nothing. Local to one thread.
class Logger {
public:
    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    template <typename T>
    Logger& operator<<(const T& value) {
        if (isLogging()) {
            stream_ << value;
        }
        return *this;
    }

    /// A null C string is written as " nullcp ".
    Logger& operator<<(const char* text);

    Logger& operator<<(char* text) { return *this << static_cast<const char*>(text); }

    Logger& operator<<(std::ostream& (*manipulator)(std::ostream&));

    std::string getText() const { return stream_.str(); }

private:
    static bool isLogging();

    std::ostringstream stream_;
};

}  // namespace korvane::utility
