/*
 * Stores the runnable after rejecting null, so that getRunnable can dereference the pointer
 * without a check.
 */
#include "utility/Thread.hpp"

#include "utility/Exception.hpp"

namespace korvane::utility {

Thread::Thread(Runnable* runnable) : runnable_(runnable) {
    if (runnable == nullptr) {
        throw Exception("null runnable given", "korvane::utility::Thread", "constructor");
    }
}

}  // namespace korvane::utility
