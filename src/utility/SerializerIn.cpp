/*
 * Takes over a borrowed input stream for the reader's lifetime, with a known locale, format and
 * exception mask, and reads values from it as text. Numbers and single characters go through the
 * stream's formatted extraction, while strings are read character by character up to a zero. The
 * tag operations consume nothing here, so a form that frames its items has to replace them.
 */
#include "utility/SerializerIn.hpp"

#include "utility/Exception.hpp"

#include <utility>

namespace korvane::utility {

namespace {

constexpr std::ios::iostate allFailures = std::ios::badbit | std::ios::eofbit | std::ios::failbit;

}  // namespace

SerializerIn::SerializerIn(std::istream& stream, std::string fileName)
    : stream_(stream),
      fileName_(std::move(fileName)),
      previousExceptions_(stream.exceptions()),
      previousLocale_(stream.getloc()),
      previousFlags_(stream.flags()) {
    // Checked before the stream is changed, because the destructor does not run when the
    // constructor throws.
    if (!stream_.good()) {
        throw Exception("serialization stream failure", "korvane::utility::SerializerIn",
                        "constructor");
    }
    scratch_.reserve(128);
    stream_.imbue(std::locale::classic());
    stream_.flags(std::ios::dec | std::ios::skipws);
    stream_.exceptions(allFailures);
}

SerializerIn::~SerializerIn() {
    stream_.imbue(previousLocale_);
    stream_.flags(previousFlags_);
    try {
        // Setting a mask makes the stream check its present state at once, so this throws if a
        // failed read left a bit that the earlier mask covers.
        stream_.exceptions(previousExceptions_);
    } catch (...) {
        // See SerializerOut: the mask is restored, and a destructor must not throw.
    }
}

SerializerIn& SerializerIn::operator>>(void*& value) {
    stream_ >> value;
    return *this;
}

// Without boolalpha the text must be 0 or 1; another number sets failbit and so throws.
SerializerIn& SerializerIn::operator>>(bool& value) {
    stream_ >> value;
    return *this;
}

// Takes one character after any white space, not a number: the text 12 gives '1' and leaves the 2.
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
    // The caller's buffer holds non-zero characters up to its capacity: they bound the copy.
    // The stored text is consumed through its zero even when it is longer, so that the next
    // value starts where it was written.
    char* end = buffer;
    // A buffer prepared as "xxx" turns the stored text "hello" into "hel"; a null buffer just
    // skips the text.
    for (char character = 0; stream_.get(character) && character != '\0';) {
        if (end != nullptr && *end != '\0') {
            *end++ = character;
        }
    }
    if (end != nullptr) {
        *end = '\0';
    }
    return *this;
}

SerializerIn& SerializerIn::operator>>(std::string& value) {
    value.clear();
    // Unformatted get keeps white space, at which the stream's own string extraction would stop.
    // If the stream ends before the zero, get throws.
    for (char character = 0; stream_.get(character) && character != '\0';) {
        value += character;
    }
    return *this;
}

void SerializerIn::readHeader(const char*) {}

void SerializerIn::readFooter(const char*) {}

bool SerializerIn::readTagOpen(const char*) {
    return true;
}

void SerializerIn::readTagClose(const char*) {}

bool SerializerIn::isNextItem(const char*) {
    return true;
}

bool SerializerIn::readTagOpenElement(const char*, const char*, bool& isSequenceEnded) {
    // Reports the end at once, so a loop driven by this call reads no elements.
    isSequenceEnded = true;
    return true;
}

}  // namespace korvane::utility
