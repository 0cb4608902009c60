/*
 * Reads values back from the XML layout in one forward pass over the stream, building no tree. Tag
 * requests go through readTag, which leaves the last tag in tagKind_ and tagContent_ to be
 * compared with the expected name in elementName_. Value operators then consume what follows the
 * tag: numbers through readNumber, strings as CDATA through scratch_. Every character is consumed
 * by readCharacter, whose line count appears in the error texts. Calls must therefore follow the
 * order of the file. A structural mismatch throws, while a bad number is reported through the
 * stream's failbit.
 */
#include "utility/XmlSerializerIn.hpp"

#include "utility/Exception.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <locale>
#include <sstream>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace korvane::utility {

namespace {

constexpr const char* className = "korvane::utility::XmlSerializerIn";
constexpr const char* mismatchText = "xml structure doesnt match class";
constexpr const char* cdataOpen = "<![CDATA[";

// A number longer than this is not one that was written, and fails rather than being cut.
constexpr std::size_t numberCapacity = 128;

bool isWhiteSpace(char character) {
    return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// The characters a number's text can be made of; the number ends at any other, as the stream's
// own extraction ends it.
bool isNumberCharacter(char character) {
    // Letters are needed for hexadecimal digits, exponents, "nan" and "inf". A '<' is not among
    // them, so a number ends right before its closing tag.
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
           (character >= 'A' && character <= 'Z') || character == '+' || character == '-' ||
           character == '.';
}

// The stream's extraction of one number from its text, in the classic locale; false when the
// extraction fails. The common case, a number in range written out in digits that fills the
// whole text, is converted by std::from_chars, which rounds as the stream's conversion does
// and is several times faster; every other text (signs, "nan", "inf", underflow, overflow,
// trailing letters) goes to a stream, one per thread and reused.
template <typename Number>
bool extractNumber(std::string_view text, Number& value) {
    std::string_view digits = text;
    // "+5" is shortened to "5", but "+-5" keeps its plus and goes to the stream, which rejects it;
    // stripping that plus would turn malformed text into -5.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '+' && digits[1] != '-') {
        digits.remove_prefix(1);  // std::from_chars takes no plus sign
    }
    // Requiring a digit or a point after an optional minus keeps "nan" and "inf" away from
    // std::from_chars, which would accept them for floating-point types.
    const std::size_t first = !digits.empty() && digits.front() == '-' ? 1 : 0;
    if (digits.size() > first &&
        ((digits[first] >= '0' && digits[first] <= '9') || digits[first] == '.')) {
        Number converted{};
        const char* end = digits.data() + digits.size();
        std::from_chars_result result{};
        if constexpr (std::is_floating_point_v<Number>) {
            result = std::from_chars(digits.data(), end, converted, std::chars_format::general);
        } else {
            result = std::from_chars(digits.data(), end, converted);
        }
        // The result counts only when the whole text was used. For an integer, "1.5" stops at the
        // point and falls through to the stream; value is still untouched then, since the attempt
        // wrote to converted.
        if (result.ec == std::errc() && result.ptr == end) {
            value = converted;
            return true;
        }
    }
    thread_local std::istringstream stream = [] {
        std::istringstream classic;
        classic.imbue(std::locale::classic());
        return classic;
    }();
    // The previous number usually left eofbit or failbit set, and with either still set the next
    // extraction would fail at once. The stream gets the original text, including a plus sign
    // removed above.
    stream.clear();
    stream.str(std::string(text));
    stream >> value;
    return !stream.fail();
}

const char* textOf(const char* name) {
    // Guards the error texts, where appending a null pointer to a std::string would be undefined.
    return name != nullptr ? name : "";
}

}  // namespace

XmlSerializerIn::XmlSerializerIn(std::istream& stream, std::string fileName)
    : SerializerIn(stream, std::move(fileName)) {
    tagContent_.reserve(128);
    elementName_.reserve(128);
}

XmlSerializerIn::~XmlSerializerIn() = default;

// Numbers are read character by character, so that line and column counts stay exact, and
// converted by the stream's own extraction in the classic locale, so that the file's numbers
// mean what the format defines whatever the process locale: white space before the number is
// skipped, the number ends at the first character that cannot belong to it, an underflowing
// float becomes 0 or a denormal, and an overflow, "nan", "inf" or text that is not a number
// sets failbit. Pointers are hexadecimal, as the writer writes them.
template <typename Number>
SerializerIn& XmlSerializerIn::readNumber(Number& value) {
    skipWhiteSpace();
    char text[numberCapacity];
    std::size_t length = 0;
    bool isTooLong = false;
    for (;;) {
        // Peeking leaves the character that ends the number unread, so the '<' of the next tag is
        // still there for readTag. At the end of input the converted value is no number character
        // either, which ends the loop.
        const auto next = std::char_traits<char>::to_char_type(stream_.peek());
        if (!isNumberCharacter(next)) {
            break;
        }
        // Characters beyond the capacity are still consumed, so the stream ends up behind the
        // whole number even though the read is then marked as failed.
        readCharacter();
        if (length < numberCapacity) {
            text[length++] = next;
        } else {
            isTooLong = true;
        }
    }
    bool isRead = false;
    if constexpr (std::is_pointer_v<Number>) {
        const char* begin = text;
        const char* end = text + length;
        if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
            // std::from_chars takes no "0x" in base 16 and would stop after the zero, so "0x1F" is
            // passed on as "1F".
            begin += 2;
        }
        std::uintptr_t address = 0;
        const std::from_chars_result result = std::from_chars(begin, end, address, 16);
        if (result.ec == std::errc()) {
            value = reinterpret_cast<Number>(address);
            isRead = true;
        }
    } else {
        isRead = extractNumber(std::string_view(text, length), value);
    }
    if (isTooLong || !isRead) {
        stream_.setstate(std::ios::failbit);
    }
    return *this;
}

SerializerIn& XmlSerializerIn::operator>>(void*& value) {
    return readNumber(value);
}

SerializerIn& XmlSerializerIn::operator>>(bool& value) {
    long number = 0;
    // A number other than 0 or 1 sets failbit, yet value is assigned regardless; the stream's
    // state tells whether the read succeeded.
    readNumberLike(number, 0, 1);
    value = number != 0;
    return *this;
}

SerializerIn& XmlSerializerIn::operator>>(signed char& value) {
    long number = 0;
    readNumberLike(number, SCHAR_MIN, SCHAR_MAX);
    value = static_cast<signed char>(number);
    return *this;
}

SerializerIn& XmlSerializerIn::operator>>(unsigned char& value) {
    long number = 0;
    readNumberLike(number, 0, UCHAR_MAX);
    value = static_cast<unsigned char>(number);
    return *this;
}

SerializerIn& XmlSerializerIn::operator>>(short& value) {
    return readNumber(value);
}

SerializerIn& XmlSerializerIn::operator>>(unsigned short& value) {
    return readNumber(value);
}

SerializerIn& XmlSerializerIn::operator>>(int& value) {
    return readNumber(value);
}

SerializerIn& XmlSerializerIn::operator>>(unsigned int& value) {
    return readNumber(value);
}

SerializerIn& XmlSerializerIn::operator>>(long& value) {
    return readNumber(value);
}

SerializerIn& XmlSerializerIn::operator>>(unsigned long& value) {
    return readNumber(value);
}

SerializerIn& XmlSerializerIn::operator>>(float& value) {
    return readNumber(value);
}

SerializerIn& XmlSerializerIn::operator>>(double& value) {
    return readNumber(value);
}

SerializerIn& XmlSerializerIn::operator>>(char& value) {
    // The single space gives the buffer a capacity of one. From "abc" only 'a' is kept, while an
    // empty string puts the terminator in its place and so yields a space.
    char buffer[2] = {' ', '\0'};
    *this >> static_cast<char*>(buffer);
    value = buffer[0] != '\0' ? buffer[0] : ' ';
    return *this;
}

SerializerIn& XmlSerializerIn::operator>>(char* buffer) {
    checkCdataOpen();
    // The whole section is consumed even for a null or short buffer, so the next read starts
    // behind it.
    readCdataRest();
    if (buffer != nullptr) {
        // The caller's non-zero filling marks the buffer's capacity.
        std::size_t index = 0;
        // The buffer must arrive filled with non-zero characters and end in a zero: four spaces
        // and a zero take "abcd" from "abcdef". A buffer that starts with a zero receives an empty
        // string.
        for (; index < scratch_.size() && buffer[index] != '\0'; ++index) {
            buffer[index] = scratch_[index];
        }
        buffer[index] = '\0';
    }
    return *this;
}

SerializerIn& XmlSerializerIn::operator>>(std::string& value) {
    checkCdataOpen();
    readCdataRest();
    value = scratch_;
    return *this;
}

void XmlSerializerIn::readHeader(const char*) {
    readProlog();
}

void XmlSerializerIn::readFooter(const char*) {}

bool XmlSerializerIn::readTagOpen(const char* name) {
    readTag();
    const bool isOpening = tagKind_ == TagKind::opening || tagKind_ == TagKind::empty;
    if (isOpening) {
        XmlSerializerOut::makeElementName(name, elementName_);
        if (tagContent_ == elementName_) {
            // True means content and a closing tag follow. An empty-element tag matches as well
            // but gives false, as there is no closing tag to read.
            return tagKind_ == TagKind::opening;
        }
        throwError(std::string(mismatchText) + ": expected '" + textOf(name) +
                       "' tag, but found '" + tagContent_ + "' tag",
                   "readTagOpen");
    }
    throwError(std::string(mismatchText) + ": expected opening tag", "readTagOpen");
}

void XmlSerializerIn::readTagClose(const char* name) {
    readTag();
    if (tagKind_ == TagKind::closing) {
        XmlSerializerOut::makeElementName(name, elementName_);
        if (tagContent_ == elementName_) {
            return;
        }
        throwError(std::string(mismatchText) + ": expected '" + textOf(name) +
                       "' tag, but found '" + tagContent_ + "' tag",
                   "readTagClose");
    }
    throwError(std::string(mismatchText) + ": expected closing tag", "readTagClose");
}

bool XmlSerializerIn::readTagOpenElement(const char* sequenceName, const char* elementName,
                                         bool& isSequenceEnded) {
    readTag();
    isSequenceEnded = false;
    // elementName_ serves both comparisons in turn: it holds the element's name here and is
    // overwritten with the sequence's name once the first test has failed.
    XmlSerializerOut::makeElementName(elementName, elementName_);
    if ((tagKind_ == TagKind::opening || tagKind_ == TagKind::empty) &&
        tagContent_ == elementName_) {
        return tagKind_ == TagKind::opening;
    }
    XmlSerializerOut::makeElementName(sequenceName, elementName_);
    if (tagKind_ == TagKind::closing && tagContent_ == elementName_) {
        // The sequence's closing tag has been consumed at this point, so it must not be read
        // again. The flag separates this false from the one returned for an empty element.
        isSequenceEnded = true;
        return false;
    }
    throwError(std::string(mismatchText) + ": expected '" + textOf(elementName) +
                   "' opening tag or '" + textOf(sequenceName) + "' closing tag, but found '" +
                   tagContent_ + "' tag",
               "readTagOpenElement");
}

void XmlSerializerIn::readProlog() {
    readTag();
    // rfind from position 0 compares only the beginning, so further text in the instruction is
    // accepted. Since readTag passes over comments, they may stand before or between the two
    // instructions.
    if (tagKind_ != TagKind::instruction ||
        tagContent_.rfind(XmlSerializerOut::prologText, 0) != 0) {
        throwError("xml serialization version not supported", "readProlog");
    }
    readTag();
    if (tagKind_ != TagKind::instruction ||
        tagContent_.rfind(XmlSerializerOut::versionText, 0) != 0) {
        throwError("xml serialization version not supported", "readProlog");
    }
}

char XmlSerializerIn::readCharacter() {
    char character = 0;
    stream_.get(character);
    if (isAfterLineFeed_) {
        ++line_;
        column_ = 1;
    }
    ++column_;
    isAfterLineFeed_ = character == '\n';
    return character;
}

void XmlSerializerIn::skipWhiteSpace() {
    while (isWhiteSpace(std::char_traits<char>::to_char_type(stream_.peek()))) {
        readCharacter();
    }
}

bool XmlSerializerIn::isNextItem(const char* name) {
    readTag();
    // The next readTag returns this same tag without touching the stream, because tagKind_ and
    // tagContent_ still describe it. Several names can thus be tried in a row, but a tag read must
    // take the tag before its value is read.
    isTagPending_ = true;
    XmlSerializerOut::makeElementName(name, elementName_);
    return (tagKind_ == TagKind::opening || tagKind_ == TagKind::empty) &&
           tagContent_ == elementName_;
}

void XmlSerializerIn::readTag() {
    if (isTagPending_) {
        isTagPending_ = false;
        return;
    }
    do {
        // Text before the next tag is dropped, which passes over the line feeds and indentation
        // between elements.
        while (readCharacter() != '<') {
        }
        tagContent_.clear();
        const char first = readCharacter();
        if (first == '!') {
            tagKind_ = TagKind::skipped;
            const char next = readCharacter();
            if (next == '-') {
                // Takes the second '-' of the comment's opening, so that it cannot count towards
                // the closing "-->".
                readCharacter();
                skipThrough("-->");
            } else if (next == '[') {
                skipThrough("]]>");
            } else if (next != '>') {
                skipThrough(">");
            }
        } else if (first == '/') {
            tagKind_ = TagKind::closing;
            char character = readCharacter();
            while (!isWhiteSpace(character) && character != '>') {
                tagContent_ += character;
                character = readCharacter();
            }
            while (character != '>') {
                character = readCharacter();
            }
        } else if (first == '?') {
            tagKind_ = TagKind::instruction;
            for (;;) {
                const char character = readCharacter();
                // The '?' was stored as content before its '>' arrived, so it is removed again. A
                // '>' without a '?' before it is ordinary content.
                if (character == '>' && !tagContent_.empty() && tagContent_.back() == '?') {
                    tagContent_.pop_back();
                    break;
                }
                tagContent_ += character;
            }
        } else {
            readTagRest(first);
        }
    } while (tagKind_ == TagKind::skipped);
}

void XmlSerializerIn::readTagRest(char first) {
    char character = first;
    char previous = '\0';
    while (!isWhiteSpace(character) && character != '/' && character != '>') {
        tagContent_ += character;
        previous = character;
        character = readCharacter();
    }
    // Attributes are not interpreted; only whether the tag ends in "/>" matters.
    while (character != '>') {
        previous = character;
        character = readCharacter();
    }
    // previous holds the character before '>'. "<a/>" and "<a b="1"/>" leave '/' there and count
    // as empty, while "<a>" leaves 'a' and counts as opening.
    tagKind_ = previous == '/' ? TagKind::empty : TagKind::opening;
}

void XmlSerializerIn::skipThrough(const char* terminator) {
    const std::size_t length = std::strlen(terminator);
    // Sliding by one character finds a terminator after a partial match: in "--->" the window goes
    // from "---" to "-->". The zeros at the start match no terminator character, and a shorter
    // terminator is compared with the window's end only.
    char window[3] = {'\0', '\0', '\0'};
    for (;;) {
        window[0] = window[1];
        window[1] = window[2];
        window[2] = readCharacter();
        if (std::memcmp(window + 3 - length, terminator, length) == 0) {
            return;
        }
    }
}

void XmlSerializerIn::checkCdataOpen() {
    // No white space is skipped first, so the section must follow its opening tag directly.
    for (const char* expected = cdataOpen; *expected != '\0'; ++expected) {
        if (readCharacter() != *expected) {
            throwError("no CDATA for string item", "checkCdataOpen");
        }
    }
}

void XmlSerializerIn::readCdataRest() {
    scratch_.clear();
    for (;;) {
        const char character = readCharacter();
        const std::size_t size = scratch_.size();
        // The brackets are stored until a '>' shows that they ended the section. "a]]]>" leaves
        // "a]", and an immediate "]]>" leaves an empty string.
        if (character == '>' && size >= 2 && scratch_[size - 1] == ']' &&
            scratch_[size - 2] == ']') {
            scratch_.resize(size - 2);
            return;
        }
        scratch_ += character;
    }
}

void XmlSerializerIn::readNumberLike(long& value, long lowest, long highest) {
    // Reading through a long is needed for the 8-bit types, since a stream extracts a single
    // character into those: "65" would give '6'.
    long number = 0;
    readNumber(number);
    if (number < lowest || number > highest) {
        stream_.setstate(std::ios::failbit);
    }
    value = number;
}

void XmlSerializerIn::throwError(const std::string& text, const char* methodName) const {
    // line_ belongs to the last character consumed, so a tag mismatch names the line on which the
    // tag ended.
    throw Exception(text + "\n(file: " + fileName_ + ", line: " + std::to_string(line_) + ")",
                    className, methodName);
}

}  // namespace korvane::utility
