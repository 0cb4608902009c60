#pragma once

#include "utility/ThreadLock.hpp"

#include <mutex>

namespace korvane::system {

/// A `ThreadLock` over a recursive mutex: the thread that holds it may take it again and must
/// release it as often as it took it. Any thread may use it.
class SystemThreadLock : public utility::ThreadLock {
public:
    SystemThreadLock() = default;

    void lock() override;
    void unlock() override;

    /// Takes the lock if that is possible without waiting; true when taken.
    bool tryLock();

private:
    std::recursive_mutex mutex_;
};

}  // namespace korvane::system
