#include "utility/LogThreadSafe.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace korvane::utility {

namespace {

std::recursive_mutex& logLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::string& configuredFileName() {
    static std::string name;
    return name;
}

bool& configuredIsOn() {
    static bool isOn = false;
    return isOn;
}

const void* currentThreadIdentifier() {
    return reinterpret_cast<const void*>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

}  // namespace

LogThreadSafe::LogThreadSafe(const std::string& fileName, bool isOn)
    : fileName_(fileName.empty() ? defaultFileName : fileName), isOn_(isOn) {
    if (isOn_) {
        file_.open(fileName_, std::ios::out | std::ios::trunc);
    }
}

LogThreadSafe& LogThreadSafe::instance() {
    // Callers hold the log lock; the lock outlives the log because it was made first.
    static LogThreadSafe log(configuredFileName(), configuredIsOn());
    return log;
}

void LogThreadSafe::setLog(const char* fileName, bool isOn) {
    std::lock_guard lock(logLock());
    if (fileName != nullptr) {
        configuredFileName() = fileName;
        if (configuredFileName().empty()) {
            configuredFileName() = defaultFileName;
        }
    }
    configuredIsOn() = isOn;
}

bool LogThreadSafe::isLogging() {
    std::lock_guard lock(logLock());
    return instance().isOn_;
}

void LogThreadSafe::log(const std::string& text) {
    std::lock_guard lock(logLock());
    instance().write(text);
}

void LogThreadSafe::write(const std::string& text) {
    if (!isOn_ || text.empty()) {
        return;
    }
    std::ostringstream entry;
    entry << '\n' << '~' << currentThreadIdentifier() << "~  " << text;
    file_ << entry.str();
    file_.flush();
}

}  // namespace korvane::utility
