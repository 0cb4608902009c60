#pragma once

#include "utility/ThreadFactory.hpp"

#include <memory>

namespace korvane::system {

/// Makes `SystemThread`s. Stateless; any thread may use it.
class SystemThreadFactory : public utility::ThreadFactory {
public:
    /// Throws `Exception` "null runnable given" when runnable is null.
    std::unique_ptr<utility::Thread> newThread(utility::Runnable* runnable) override;
};

}  // namespace korvane::system
