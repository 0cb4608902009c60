/*
 * Hands out a SystemThread for each runnable, owned by the caller through a unique_ptr.
 */
#include "system/SystemThreadFactory.hpp"

#include "system/SystemThread.hpp"

namespace korvane::system {

std::unique_ptr<utility::Thread> SystemThreadFactory::newThread(utility::Runnable* runnable) {
    return std::make_unique<SystemThread>(runnable);
}

}  // namespace korvane::system
