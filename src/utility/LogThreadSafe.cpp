#include "utility/LogThreadSafe.hpp"

#include <functional>
#include <locale>
#include <mutex>
#include <sstream>
#include <thread>

namespace korvane::utility {

namespace {

/// The process-wide values beside the log: its lock and the configuration `setLog` leaves for
/// the first use.
struct LogState {
    std::recursive_mutex lock;
    std::string configuredFileName;
    bool configuredIsOn = false;
    bool configuredIsAppended = false;
    LogThreadSafe* log = nullptr;
};

LogState& logState() {
    // Never destroyed: threads and destructors of other static objects may still log while
    // the program ends, after function-local statics would be gone. Every entry is flushed
    // when written, so nothing is lost by leaving the file to the system to close.
    static LogState* const state = new LogState;
    return *state;
}

const void* currentThreadIdentifier() {
    return reinterpret_cast<const void*>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

}  // namespace

LogThreadSafe::LogThreadSafe(const std::string& fileName, bool isOn, bool isAppended)
    : fileName_(fileName.empty() ? defaultFileName : fileName), isOn_(isOn) {
    if (isOn_) {
        file_.open(fileName_, std::ios::out | (isAppended ? std::ios::app : std::ios::trunc));
    }
}

LogThreadSafe& LogThreadSafe::instance() {
    // Callers hold the log lock.
    LogState& state = logState();
    if (state.log == nullptr) {
        state.log = new LogThreadSafe(state.configuredFileName, state.configuredIsOn,
                                      state.configuredIsAppended);
    }
    return *state.log;
}

void LogThreadSafe::setLog(const char* fileName, bool isOn, bool isAppended) {
    LogState& state = logState();
    std::lock_guard lock(state.lock);
    if (fileName != nullptr) {
        state.configuredFileName = fileName;
        if (state.configuredFileName.empty()) {
            state.configuredFileName = defaultFileName;
        }
    }
    state.configuredIsOn = isOn;
    state.configuredIsAppended = isAppended;
}

bool LogThreadSafe::isLogging() {
    std::lock_guard lock(logState().lock);
    return instance().isOn_;
}

void LogThreadSafe::log(const std::string& text) {
    std::lock_guard lock(logState().lock);
    instance().write(text);
}

void LogThreadSafe::write(const std::string& text) {
    if (!isOn_ || text.empty()) {
        return;
    }
    std::ostringstream entry;
    entry.imbue(std::locale::classic());
    entry << '\n' << '~' << currentThreadIdentifier() << "~  " << text;
    file_ << entry.str();
    file_.flush();
}

}  // namespace korvane::utility
