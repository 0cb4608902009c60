#include "utility/SerializerIn.hpp"

#include <utility>

#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"

namespace korvane::utility {

namespace {

constexpr std::ios::iostate allFailures = std::ios::badbit | std::ios::eofbit | std::ios::failbit;

}  // namespace

void throwStreamFailure(const std::ios& stream, const char* className) {
    const std::ios::iostate state = stream.rdstate();
    const char* text = (state & std::ios::badbit)    ? "iostream object has badbit set"
                       : (state & std::ios::failbit) ? "iostream object has failbit set"
                                                     : "iostream object has eofbit set";
    throw Exception(std::string("serialization stream failure - ") + text, className, nullptr);
}

SerializerIn::SerializerIn(std::istream& stream, std::string fileName)
    : stream_(stream), fileName_(std::move(fileName)), previousExceptions_(stream.exceptions()) {
    if (!stream_.good()) {
        throw Exception("serialization stream failure", "korvane::utility::SerializerIn",
                        "constructor");
    }
    scratch_.reserve(128);
    stream_.exceptions(allFailures);
}

SerializerIn::~SerializerIn() {
    try {
        stream_.exceptions(previousExceptions_);
    } catch (const std::ios_base::failure&) {
        // See SerializerOut: the mask is restored, and a destructor must not throw.
    }
}

SerializerIn& SerializerIn::operator>>(void*& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(bool& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(signed char& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(unsigned char& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(short& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(unsigned short& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(int& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(unsigned int& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(long& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(unsigned long& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(float& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(double& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(char& value) {
    stream_ >> value;
    return *this;
}

SerializerIn& SerializerIn::operator>>(char* buffer) {
    // The caller's buffer holds non-zero characters up to its capacity: they bound the read.
    char* end = buffer;
    for (char character = 0; *end != '\0' && stream_.get(character) && character != '\0';) {
        *end++ = character;
    }
    *end = '\0';
    return *this;
}

SerializerIn& SerializerIn::operator>>(std::string& value) {
    value.clear();
    for (char character = 0; stream_.get(character) && character != '\0';) {
        value += character;
    }
    return *this;
}

void SerializerIn::readHeader(const char*) {}

void SerializerIn::readFooter(const char*) {}

bool SerializerIn::readTagOpen(const char*) { return true; }

void SerializerIn::readTagClose(const char*) {}

bool SerializerIn::readTagOpenElement(const char*, const char*, bool& isSequenceEnded) {
    isSequenceEnded = true;
    return true;
}

}  // namespace korvane::utility
