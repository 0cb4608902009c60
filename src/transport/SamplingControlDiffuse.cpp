/*
 * Stores three Sobol sequences and a list of floats, and saves and restores both. The constructor
 * fixes the sequence dimensions, and nothing here advances the sequences. The cache is written as
 * a count followed by its values, so `read` must meet the items in exactly the order `write`
 * produced them.
 */
#include "transport/SamplingControlDiffuse.hpp"

#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerOut.hpp"

#include <limits>
#include <string>
#include <utility>

namespace lumicorder2::transport {

namespace {

constexpr const char* className = "lumicorder2::transport::SamplingControlDiffuse";

// An empty sequence or coordinate item has no value to continue from, so it is rejected.
template <typename T>
void readRequired(korvane::utility::SerializerIn& in, const char* name, T& value) {
    if (!korvane::utility::readItem(in, name, value)) {
        throw korvane::utility::Exception(std::string("diffuse control item without value: ") +
                                              name + "\n(file: " + in.getFileName() + ")",
                                          className, "read");
    }
}

}  // namespace

SamplingControlDiffuse::SamplingControlDiffuse(
    const std::array<std::int32_t, sobolCount>& sobolDimensions) {
    // Dimensions are matched to sequences by position; the cache starts out empty.
    for (std::size_t i = 0; i < sobols_.size(); ++i) {
        sobols_[i].setDimension(sobolDimensions[i]);
    }
}

const char* SamplingControlDiffuse::getClassName() const noexcept {
    return className;
}

const char* SamplingControlDiffuse::getClassDescription() const noexcept {
    return "sample sequences and cache for diffuse estimates";
}

void SamplingControlDiffuse::write(korvane::utility::SerializerOut& out) const {
    // The count is stored as a 32-bit integer, so a larger size would be narrowed to a wrong
    // number. Checking before the first item means that a refused write leaves no partial output.
    if (cache_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw korvane::utility::Exception("too many diffuse cache entries to write", className,
                                          "write");
    }
    for (const SobolSequence& sobol : sobols_) {
        korvane::utility::writeItem(out, "sobol", sobol);
    }
    korvane::utility::writeItem(out, "cacheLength", static_cast<std::int32_t>(cache_.size()));
    for (const float coord : cache_) {
        korvane::utility::writeItem(out, "coord", coord);
    }
}

void SamplingControlDiffuse::read(korvane::utility::SerializerIn& in) {
    std::array<SobolSequence, sobolCount> sobols = sobols_;
    for (SobolSequence& sobol : sobols) {
        readRequired(in, "sobol", sobol);
    }
    std::int32_t length = 0;
    // A missing value leaves `length` at 0, and a negative one makes the loop below run zero
    // times, so both give an empty cache.
    korvane::utility::readItem(in, "cacheLength", length);
    // Grown item by item, so that a length larger than the file ends at the file's end rather
    // than in a large allocation.
    std::vector<float> cache;
    for (std::int32_t i = 0; i < length; ++i) {
        // `emplace_back` returns a reference to the new element, which is filled in place. The
        // reference is used at once, before the next growth can move the elements.
        readRequired(in, "coord", cache.emplace_back(0.0f));
    }
    // Members change only after every item has been read.
    sobols_ = sobols;
    cache_ = std::move(cache);
}

}  // namespace lumicorder2::transport
