/*
 * Forwards locking to one recursive mutex, where tryLock returns false instead of waiting.
 */
#include "system/SystemThreadLock.hpp"

namespace korvane::system {

void SystemThreadLock::lock() {
    mutex_.lock();
}

void SystemThreadLock::unlock() {
    mutex_.unlock();
}

bool SystemThreadLock::tryLock() {
    return mutex_.try_lock();
}

}  // namespace korvane::system
