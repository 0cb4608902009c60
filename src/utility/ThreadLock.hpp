#pragma once

namespace korvane::utility {

/// A mutual-exclusion lock that the thread holding it may take again (re-entrant).
class ThreadLock {
public:
    ThreadLock() = default;
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;

    // Virtual, unlike the lock's written interface, so that owners may release any lock through
    // this type.
    virtual ~ThreadLock() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

}  // namespace korvane::utility
