#pragma once

namespace korvane::utility {

/// A mutual-exclusion lock that the thread holding it may take again (re-entrant).
class ThreadLock {
public:
    ThreadLock() = default;
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;

    // Virtual, so that an owner may release a lock through this type whatever it made.
    virtual ~ThreadLock() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

}  // namespace korvane::utility
