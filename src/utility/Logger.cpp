#include "utility/Logger.hpp"

#include "utility/LogThreadSafe.hpp"

#include <ios>
#include <locale>

namespace korvane::utility {

Logger::Logger() {
    stream_.imbue(std::locale::classic());
    stream_ << std::boolalpha << std::fixed << std::showpoint;
    stream_.precision(6);
}

Logger::~Logger() {
    try {
        const std::string text = stream_.str();
        if (!text.empty()) {
            LogThreadSafe::log(text);
        }
    } catch (...) {
        // A log entry that cannot be written is lost, never a reason to end the program.
    }
}

Logger& Logger::operator<<(const char* text) {
    if (isLogging()) {
        stream_ << (text != nullptr ? text : " nullcp ");
    }
    return *this;
}

Logger& Logger::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    if (isLogging()) {
        stream_ << manipulator;
    }
    return *this;
}

bool Logger::isLogging() {
    return LogThreadSafe::isLogging();
}

}  // namespace korvane::utility
