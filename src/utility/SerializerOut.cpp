/*
 * Takes over an output stream for the serializer's lifetime and writes untagged values to it. The
 * constructor saves the stream's settings and replaces them with fixed ones, and the destructor
 * puts the saved ones back. In between, the insertion operators pass values straight to the
 * stream, and a failure surfaces as the stream's own exception rather than a return value. Header,
 * footer and item calls write nothing here.
 */
#include "utility/SerializerOut.hpp"

#include "utility/Exception.hpp"

namespace korvane::utility {

namespace {

constexpr std::ios::iostate allFailures = std::ios::badbit | std::ios::eofbit | std::ios::failbit;

}  // namespace

SerializerOut::SerializerOut(std::ostream& stream)
    : stream_(stream),
      previousExceptions_(stream.exceptions()),
      previousLocale_(stream.getloc()),
      previousFlags_(stream.flags()),
      previousPrecision_(stream.precision()),
      previousFill_(stream.fill()) {
    // Checked before any setting is changed: a constructor that throws gets no destructor call, so
    // nothing would be restored.
    if (!stream_.good()) {
        throw Exception("serialization stream failure", "korvane::utility::SerializerOut",
                        "constructor");
    }
    scratch_.reserve(128);
    stream_.imbue(std::locale::classic());
    // Without boolalpha a bool is written as 1 or 0, and with no float format set, precision 6
    // means significant digits: 1234567.0 becomes 1.23457e+06.
    stream_.flags(std::ios::dec | std::ios::skipws);
    stream_.precision(6);
    stream_.fill(' ');
    // A width left by the caller would pad the first value written.
    stream_.width(0);
    stream_.exceptions(allFailures);
}

SerializerOut::~SerializerOut() {
    stream_.imbue(previousLocale_);
    stream_.flags(previousFlags_);
    stream_.precision(previousPrecision_);
    stream_.fill(previousFill_);
    try {
        // Comes last because setting the mask can throw; by then the other settings are already
        // back.
        stream_.exceptions(previousExceptions_);
    } catch (...) {
        // The earlier mask asks for an exception on the state the stream is in now; the
        // mask is restored all the same, and a destructor must not throw.
    }
}

SerializerOut& SerializerOut::operator<<(const void* value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(bool value) {
    stream_ << value;
    return *this;
}

// The stream inserts this type as a character, so the value 65 is written as "A", not as digits.
SerializerOut& SerializerOut::operator<<(signed char value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(unsigned char value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(short value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(unsigned short value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(int value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(unsigned int value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(long value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(unsigned long value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(float value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(double value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(char value) {
    stream_ << value;
    return *this;
}

SerializerOut& SerializerOut::operator<<(const char* value) {
    // A null pointer leaves just the terminating zero, the same output as an empty string.
    if (value != nullptr) {
        stream_ << value;
    }
    stream_.put('\0');
    return *this;
}

SerializerOut& SerializerOut::operator<<(const std::string& value) {
    stream_ << value;
    stream_.put('\0');
    return *this;
}

void SerializerOut::writeHeader(const char*, const char*) {}

void SerializerOut::writeFooter(const char*, const char*) {}

void SerializerOut::writeItemOpen(const char*, const char*, const char*) {}

void SerializerOut::writeItemClose(const char*, const char*, const char*) {}

}  // namespace korvane::utility
