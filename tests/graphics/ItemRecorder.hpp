#pragma once

#include "utility/SerializerOut.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace korvane::graphics::testing {

/// Holds the stream of an ItemRecorder; a base listed first, so that the stream exists
/// before SerializerOut takes it.
struct RecorderStream {
    std::ostringstream stream;
};

/// A serializer that keeps the calls an object's write makes, one line per call ("open x
/// floatingpointsingle", "float 1.5", "close x"), so tests can check the items and their order
/// without depending on a file format.
class ItemRecorder : private RecorderStream, public utility::SerializerOut {
public:
    ItemRecorder() : SerializerOut(RecorderStream::stream) {}

    using SerializerOut::operator<<;

    SerializerOut& operator<<(float value) override {
        std::ostringstream text;
        text << "float " << value;
        calls.push_back(text.str());
        return *this;
    }

    void writeItemOpen(const char* name, const char* typeName, const char*) override {
        calls.push_back(std::string("open ") + name + " " + typeName);
    }

    void writeItemClose(const char* name, const char*, const char*) override {
        calls.push_back(std::string("close ") + name);
    }

    std::vector<std::string> calls;
};

}  // namespace korvane::graphics::testing
