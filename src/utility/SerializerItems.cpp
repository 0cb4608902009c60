/*
 * Builds the exception that a whole-object read or write ends in once its stream has failed,
 * taking the message from the stream's state bits.
 */
#include "utility/SerializerItems.hpp"

namespace korvane::utility {

void throwStreamFailure(const std::ios& stream, const char* className,
                        const std::string& fileName) {
    const std::ios::iostate state = stream.rdstate();
    // A failed read at end of file sets eofbit and failbit together, so it gets the failbit text.
    const char* text = (state & std::ios::badbit)    ? "iostream object has badbit set"
                       : (state & std::ios::failbit) ? "iostream object has failbit set"
                                                     : "iostream object has eofbit set";
    std::string message = std::string("serialization stream failure - ") + text;
    if (!fileName.empty()) {
        message += "\n(file: " + fileName + ")";
    }
    throw Exception(message, className, nullptr);
}

}  // namespace korvane::utility
