#pragma once

#include "transport/SamplingControlPath.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Helpers shared by the sampling control tests: whole-object text in both forms, and small
// edits of written XML documents, so that read rules are tested on documents the writer made.
namespace lumicorder2::transport::sampling_test {

struct ByteForm {
    using Out = korvane::utility::ByteSerializerOut;
    using In = korvane::utility::ByteSerializerIn;
    static constexpr const char* name = "byte";
};

struct XmlForm {
    using Out = korvane::utility::XmlSerializerOut;
    using In = korvane::utility::XmlSerializerIn;
    static constexpr const char* name = "xml";
};

template <typename Form, typename T>
std::string written(const T& object) {
    std::ostringstream stream;
    korvane::utility::writeObject<typename Form::Out>(stream, object);
    return stream.str();
}

template <typename Form, typename T>
void readInto(const std::string& text, T& object) {
    std::istringstream stream(text);
    korvane::utility::readObject<typename Form::In>(stream, "state", object);
}

/// The byte form of the whole state: equal texts mean equal controls.
template <typename T>
std::string state(const T& object) {
    return written<ByteForm>(object);
}

inline std::uint32_t bitsOf(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

inline std::vector<std::uint32_t> bitsOf(const SamplingControlPath::NodeCoords& coords) {
    std::vector<std::uint32_t> bits;
    for (const korvane::utility::Float01 coord : coords) {
        bits.push_back(bitsOf(coord.get()));
    }
    return bits;
}

/// The start of the n-th (from 0) element named `name` and the end of its closing tag, or of
/// its tag if it is empty.
inline std::pair<std::size_t, std::size_t> findElement(const std::string& text,
                                                       const std::string& name, int n) {
    const std::string open = "<" + name + " type='";
    std::size_t start = std::string::npos;
    std::size_t from = 0;
    for (int i = 0; i <= n; ++i) {
        start = text.find(open, from);
        if (start == std::string::npos) {
            throw std::logic_error("no element " + name + " number " + std::to_string(n));
        }
        from = start + 1;
    }
    const std::size_t tagEnd = text.find('>', start);
    if (text[tagEnd - 1] == '/') {
        return {start, tagEnd + 1};
    }
    const std::string close = "</" + name + ">";
    const std::size_t end = text.find(close, tagEnd);
    return {start, end + close.size()};
}

/// The document with the value of the n-th element named `name` replaced by `value`.
inline std::string withValue(std::string text, const std::string& name, int n,
                             const std::string& value) {
    const auto [start, end] = findElement(text, name, n);
    const std::size_t valueStart = text.find('>', start) + 1;
    const std::size_t valueEnd = end - name.size() - 3;
    text.replace(valueStart, valueEnd - valueStart, value);
    return text;
}

/// The document with the n-th element named `name` written as an empty element.
inline std::string withEmpty(std::string text, const std::string& name, int n) {
    const auto [start, end] = findElement(text, name, n);
    const std::size_t tagEnd = text.find('>', start);
    text.replace(start, end - start, text.substr(start, tagEnd - start) + "/>");
    return text;
}

/// The document without the n-th element named `name`.
inline std::string without(std::string text, const std::string& name, int n) {
    const auto [start, end] = findElement(text, name, n);
    text.erase(start, end - start);
    return text;
}

struct Tag {
    int depth;
    std::string name;
    std::string type;

    bool operator==(const Tag&) const = default;
};

/// The opening tags of a written XML document with their depth (the root is depth 0).
inline std::vector<Tag> openingTags(const std::string& text) {
    std::vector<Tag> tags;
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const char next = text[at + 1];
        if (next == '?' || next == '!') {
            continue;
        }
        if (next == '/') {
            --depth;
            continue;
        }
        const std::size_t nameEnd = text.find(' ', at);
        const std::size_t typeStart = text.find('\'', nameEnd) + 1;
        const std::size_t typeEnd = text.find('\'', typeStart);
        tags.push_back({depth, text.substr(at + 1, nameEnd - at - 1),
                        text.substr(typeStart, typeEnd - typeStart)});
        if (text[text.find('>', at) - 1] != '/') {
            ++depth;
        }
    }
    return tags;
}

/// The tags of one depth, in order.
inline std::vector<Tag> tagsAt(const std::vector<Tag>& tags, int depth) {
    std::vector<Tag> selected;
    for (const Tag& tag : tags) {
        if (tag.depth == depth) {
            selected.push_back(tag);
        }
    }
    return selected;
}

}  // namespace lumicorder2::transport::sampling_test
