#pragma once

#include "utility/Exception.hpp"
#include "utility/SerializerIn.hpp"
#include "utility/SerializerOut.hpp"

#include <concepts>
#include <exception>
#include <ios>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>

namespace korvane::utility {

// The item functions every persistent class writes and reads itself with: an item is a name, a
// type name and either a basic value or a nested object's own items.

/// The type name of a basic item value.
template <typename T>
struct ItemTypeName;

template <>
struct ItemTypeName<bool> {
    static constexpr const char* value = "boolean";
};

template <>
struct ItemTypeName<signed char> {
    static constexpr const char* value = "bytesigned";
};

template <>
struct ItemTypeName<short> {
    static constexpr const char* value = "wordsigned";
};

template <>
struct ItemTypeName<int> {
    static constexpr const char* value = "dwordsigned";
};

template <>
struct ItemTypeName<float> {
    static constexpr const char* value = "floatingpointsingle";
};

template <>
struct ItemTypeName<const char*> {
    static constexpr const char* value = "characters";
};

template <>
struct ItemTypeName<std::string> {
    static constexpr const char* value = "std::string";
};

inline constexpr const char* sequenceTypeName = "std::deque";
inline constexpr const char* sequenceCountName = "elementCount";
inline constexpr const char* sequenceElementName = "element";

template <typename T>
concept BasicItem = requires {
    ItemTypeName<T>::value;
};

/// A persistent class: its class name doubles as its item type name.
template <typename T>
concept SerializableObject = requires(const T& constant, T& mutableObject, SerializerOut& out,
                                      SerializerIn& in) {
    { constant.getClassName() } -> std::convertible_to<const char*>;
    { constant.getClassDescription() } -> std::convertible_to<const char*>;
    constant.write(out);
    mutableObject.read(in);
};

template <BasicItem T>
void writeItem(SerializerOut& out, const char* name, const T& value,
               const char* description = nullptr) {
    out.writeItemOpen(name, ItemTypeName<T>::value, description);
    out << value;
    out.writeItemClose(name, ItemTypeName<T>::value, description);
}

/// A C string item ("characters"); also takes string literals and character arrays.
inline void writeItem(SerializerOut& out, const char* name, const char* value,
                      const char* description = nullptr) {
    out.writeItemOpen(name, ItemTypeName<const char*>::value, description);
    out << value;
    out.writeItemClose(name, ItemTypeName<const char*>::value, description);
}

template <SerializableObject T>
void writeItem(SerializerOut& out, const char* name, const T& object,
               const char* description = nullptr) {
    const char* typeName = object.getClassName();
    out.writeItemOpen(name, typeName, description);
    object.write(out);
    out.writeItemClose(name, typeName, description);
}

/// Reads the named item; an item that is present but empty leaves the value as it was and
/// returns false. An object with a member readAsItem(in, name) reads the whole item itself (for
/// a record whose last items may be left out, which only its enclosing closing tag can tell).
template <typename T>

requires(BasicItem<T> && !std::is_pointer_v<T>) ||
    SerializableObject<T> bool readItem(SerializerIn& in, const char* name, T& value) {
    if constexpr (requires { value.readAsItem(in, name); }) {
        return value.readAsItem(in, name);
    }
    const bool hasValue = in.readTagOpen(name);
    if (hasValue) {
        if constexpr (SerializableObject<T>) {
            value.read(in);
        } else {
            in >> value;
        }
        in.readTagClose(name);
    }
    return hasValue;
}

/// Reads a C string item ("characters") into a caller's buffer, which the caller has filled
/// with non-zero characters up to its capacity and ended with a zero (see SerializerIn).
inline bool readItem(SerializerIn& in, const char* name, char* buffer) {
    const bool hasValue = in.readTagOpen(name);
    if (hasValue) {
        in >> buffer;
        in.readTagClose(name);
    }
    return hasValue;
}

/// The type name a sequence element is written with: a persistent object's class name (also
/// through a pointer or smart pointer), or a basic value's type name.
template <typename Element>
const char* sequenceElementTypeName(const Element& element) {
    if constexpr (requires { element.getClassName(); }) {
        return element.getClassName();
    } else if constexpr (requires { element->getClassName(); }) {
        return element->getClassName();
    } else {
        static_assert(BasicItem<Element>, "sequence elements are objects or basic values");
        return ItemTypeName<Element>::value;
    }
}

/// Writes a sequence item: the element count (untagged forms only), then one "element" item
/// per element, each written by writeElement(out, element).
template <typename Container, typename WriteElement>
void writeSequence(SerializerOut& out, const char* name, const Container& elements,
                   WriteElement writeElement, const char* description = nullptr) {
    out.writeItemOpen(name, sequenceTypeName, description);
    if (!out.isTagged()) {
        writeItem(out, sequenceCountName, static_cast<int>(elements.size()));
    }
    for (const auto& element : elements) {
        const char* typeName = sequenceElementTypeName(element);
        out.writeItemOpen(sequenceElementName, typeName, nullptr);
        writeElement(out, element);
        out.writeItemClose(sequenceElementName, typeName, nullptr);
    }
    out.writeItemClose(name, sequenceTypeName, description);
}

/// Reads a sequence item. Tagged forms read elements until the sequence's closing tag; other
/// forms read the element count first, then exactly that many elements (none for a negative
/// count). readElement(in, hasItems) is called once per element; hasItems is false for an
/// element that is present but empty. Returns false, reading nothing more, for an empty
/// sequence item.
template <typename ReadElement>
bool readSequence(SerializerIn& in, const char* name, ReadElement readElement) {
    if (!in.readTagOpen(name)) {
        return false;
    }
    if (in.isTagged()) {
        for (;;) {
            bool isSequenceEnded = false;
            const bool hasItems = in.readTagOpenElement(name, sequenceElementName, isSequenceEnded);
            if (isSequenceEnded) {
                return true;
            }
            readElement(in, hasItems);
            if (hasItems) {
                in.readTagClose(sequenceElementName);
            }
        }
    }
    int count = 0;
    readItem(in, sequenceCountName, count);
    for (int index = 0; index < count; ++index) {
        const bool hasItems = in.readTagOpen(sequenceElementName);
        readElement(in, hasItems);
        if (hasItems) {
            in.readTagClose(sequenceElementName);
        }
    }
    in.readTagClose(name);
    return true;
}

/// Turns a stream failure into `Exception` "serialization stream failure - " and a text for
/// the stream's state (badbit before failbit before eofbit), with the given class and no
/// method. A reader gives its file's name, which follows as "\n(file: name)", as in the
/// readers' other errors.
[[noreturn]] void throwStreamFailure(const std::ios& stream, const char* className,
                                     const std::string& fileName = std::string());

/// Writes a whole object in the form Form: header, the object as one item named after its
/// class, footer; then flushes, so that a write the stream's buffer held back and that fails
/// is reported too.
template <typename Form, SerializableObject T>
void writeObject(std::ostream& stream, const T& object) {
    Form out(stream);
    try {
        out.writeHeader(object.getClassName(), object.getClassDescription());
        writeItem(out, object.getClassName(), object, object.getClassDescription());
        out.writeFooter(object.getClassName(), object.getClassDescription());
        stream.flush();
    } catch (const Exception&) {
        throw;
    } catch (const std::ios_base::failure&) {
        throwStreamFailure(stream, "korvane::utility::SerializerOut");
    } catch (const std::exception&) {
        // A stream buffer that throws makes the stream bad and rethrows its own exception.
        if (stream.bad()) {
            throwStreamFailure(stream, "korvane::utility::SerializerOut");
        }
        throw;
    }
}

/// Reads a whole object written by writeObject in the form Form.
template <typename Form, SerializableObject T>
void readObject(std::istream& stream, const std::string& fileName, T& object) {
    Form in(stream, fileName);
    try {
        in.readHeader(object.getClassName());
        if (readItem(in, object.getClassName(), object)) {
            in.readFooter(object.getClassName());
        }
    } catch (const Exception&) {
        throw;
    } catch (const std::ios_base::failure&) {
        throwStreamFailure(stream, "korvane::utility::SerializerIn", fileName);
    } catch (const std::exception&) {
        if (stream.bad()) {
            throwStreamFailure(stream, "korvane::utility::SerializerIn", fileName);
        }
        throw;
    }
}

}  // namespace korvane::utility
