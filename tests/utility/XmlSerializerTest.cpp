/*
 * Checks the XML writer and reader, separately and as a round trip. One sample object and its
 * exact document serve as the base: the writer must produce that document, and many reader tests
 * change one spot in it and check the object or the exception that results. Smaller pieces are
 * written or read directly through the serializer classes. Because the error cases state line
 * numbers and search for exact fragments, a change to the sample document has to be followed
 * through the case tables.
 */
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/SerializerTestObjects.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#endif
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace korvane::utility {
namespace {

using test::SerializerInner;
using test::SerializerOuter;

// The values exercise particular parts of the format: "]]>" would end a CDATA section, 1.0e-7f is
// written with an exponent, the label contains a line feed, and small is a byte that must appear
// as a number. Fields left unset in the list element appear in the document with their defaults.
SerializerOuter makeOuter() {
    SerializerOuter outer;
    outer.title = "t]]>x";
    outer.inner.frames = 5;
    outer.inner.scale = 0.1f;
    outer.inner.isOn = true;
    outer.inner.code = -2;
    outer.inner.small = -3;
    SerializerInner element;
    element.frames = -7;
    element.scale = 1.0e-7f;
    element.label = "two\nlines";
    outer.list.push_back(element);
    return outer;
}

// The document written for makeOuter(). Line numbers in the error cases below refer to it.
const std::string outerDocument =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
    "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' "
    "'exact class match required'?>\n"
    "\n"
    "<!-- an outer -_ test object -->\n"
    "<korvane__test__SerializerOuter type='korvane::test::SerializerOuter'>\n"
    "\t<title type='std::string'><![CDATA[t]] >x]]></title>\n"
    "\t<!-- the inner -_ object -->\n"
    "\t<inner type='korvane::test::SerializerInner'>\n"
    "\t\t<!-- number of frames -->\n"
    "\t\t<frames type='dwordsigned'>5</frames>\n"
    "\t\t<scale type='floatingpointsingle'>0.1</scale>\n"
    "\t\t<isOn type='boolean'>1</isOn>\n"
    "\t\t<!-- a -_- label -->\n"
    "\t\t<label type='std::string'><![CDATA[]]></label>\n"
    "\t\t<code type='wordsigned'>-2</code>\n"
    "\t\t<small type='bytesigned'>-3</small>\n"
    "\t</inner>\n"
    "\t<list type='std::deque'>\n"
    "\t\t<element type='korvane::test::SerializerInner'>\n"
    "\t\t\t<!-- number of frames -->\n"
    "\t\t\t<frames type='dwordsigned'>-7</frames>\n"
    "\t\t\t<scale type='floatingpointsingle'>1e-07</scale>\n"
    "\t\t\t<isOn type='boolean'>0</isOn>\n"
    "\t\t\t<!-- a -_- label -->\n"
    "\t\t\t<label type='std::string'><![CDATA[two\nlines]]></label>\n"
    "\t\t\t<code type='wordsigned'>0</code>\n"
    "\t\t\t<small type='bytesigned'>0</small>\n"
    "\t\t</element>\n"
    "\t</list>\n"
    "</korvane__test__SerializerOuter>\n";

// Writes a complete document, prolog included; writtenBy below yields just the pieces that a test
// writes.
template <typename Object>
std::string writeXml(const Object& object) {
    std::ostringstream stream;
    writeObject<XmlSerializerOut>(stream, object);
    return stream.str();
}

// The file name opens nothing, since the text comes from a string stream; it appears in the
// reader's error messages.
template <typename Object>
void readXml(const std::string& document, Object& object,
             const std::string& fileName = "outer.xml") {
    std::istringstream stream(document);
    readObject<XmlSerializerIn>(stream, fileName, object);
}

// The document with its one occurrence of `original` replaced.
std::string replaced(const std::string& document, const std::string& original,
                     const std::string& replacement) {
    // The uniqueness check keeps a case from changing a different spot than intended. If nothing
    // is found, position + 1 wraps to 0, the second search also finds nothing, and the document is
    // returned unchanged with the failure recorded.
    const std::size_t position = document.find(original);
    EXPECT_NE(std::string::npos, position) << original;
    EXPECT_EQ(std::string::npos, document.find(original, position + 1)) << original;
    std::string result = document;
    if (position != std::string::npos) {
        result.replace(position, original.size(), replacement);
    }
    return result;
}

// Hands a bare writer to the callback and returns what was written. No prolog appears unless the
// callback asks for it, so the expected texts can be short.
template <typename Write>
std::string writtenBy(Write write) {
    std::ostringstream stream;
    {
        // The scope destroys the writer before the stream is read, so the result also covers
        // whatever is written at its end.
        XmlSerializerOut out(stream);
        write(out);
    }
    return stream.str();
}

TEST(XmlSerializerOut, WritesTheFixedLayout) {
    EXPECT_EQ(outerDocument, writeXml(makeOuter()));
}

TEST(XmlSerializerOut, XmllintAcceptsTheOutput) {
#ifdef _WIN32
    GTEST_SKIP() << "the xmllint check runs on POSIX systems";
#else
    // The shell's "command -v" exits with a nonzero status when the tool cannot be found.
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint is not installed";
    }
    SerializerOuter outer = makeOuter();
    // Adds markup characters, both quotes and two CDATA ends, one of them after an extra bracket,
    // which would break the document if they were written as they are.
    outer.title = "<&>\"' ]]>]]]>";
    outer.list.emplace_back();
    FILE* pipe = popen("xmllint --noout -", "w");
    ASSERT_NE(nullptr, pipe);
    const std::string document = writeXml(outer);
    std::fwrite(document.data(), 1, document.size(), pipe);
    // pclose ends the tool's input, waits for it and returns a wait status. The exit code may be
    // taken from that status only after WIFEXITED has confirmed a normal exit.
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << document;
#endif
}

TEST(XmlSerializerOut, CommentHyphenAfterHyphenBecomesUnderscore) {
    struct Case {
        const char* text;
        const char* written;
    };

    // XML forbids "--" inside a comment. A hyphen is replaced when the character written before it
    // is a hyphen, so "----" becomes "-_-_": the third follows an underscore and stays. A hyphen
    // at the end can stay too, because a space separates it from "-->". Null writes nothing, while
    // an empty text still writes a comment.
    const Case cases[] = {{"a--b", "\n<!-- a-_b -->"}, {"---", "\n<!-- -_- -->"},
                          {"----", "\n<!-- -_-_ -->"}, {"-a-", "\n<!-- -a- -->"},
                          {"", "\n<!--  -->"},         {nullptr, ""}};
    for (const Case& entry : cases) {
        EXPECT_EQ(entry.written,
                  writtenBy([&](XmlSerializerOut& out) { out.writeComment(entry.text); }))
            << (entry.text != nullptr ? entry.text : "null");
    }
}

TEST(XmlSerializerOut, CdataEndInTextGetsASpace) {
    struct Case {
        const char* text;
        const char* written;
    };

    // The space goes between the two brackets and ">", wherever that sequence occurs; in "]]]>" it
    // is the last two brackets that count. Brackets at the end of the text need no space: "x]]" is
    // followed by the section's own "]]>", and a reader stopping at the first full "]]>" still
    // gets "x]]".
    const Case cases[] = {{"]]>", "<![CDATA[]] >]]>"},
                          {"]]]>", "<![CDATA[]]] >]]>"},
                          {"]>", "<![CDATA[]>]]>"},
                          {"a]]>b]]>", "<![CDATA[a]] >b]] >]]>"},
                          {"x]]", "<![CDATA[x]]]]>"},
                          {"", "<![CDATA[]]>"},
                          {nullptr, ""}};
    for (const Case& entry : cases) {
        EXPECT_EQ(entry.written,
                  writtenBy([&](XmlSerializerOut& out) { out.writeCharacters(entry.text); }))
            << (entry.text != nullptr ? entry.text : "null");
    }
}

TEST(XmlSerializerOut, ElementNamesAreSanitised) {
    struct Case {
        const char* name;
        const char* elementName;
    };

    // A digit, hyphen or other character that cannot start a name becomes an underscore in first
    // place, though digits, hyphens and points are kept later on. Replacement works byte by byte:
    // "::" gives two underscores, and two letters of two UTF-8 bytes each give four. An empty or
    // null name still needs an element, hence "anonymous".
    const Case cases[] = {
        {"imageWidth", "imageWidth"},
        {"lumicorder2::control::RenderingOptions", "lumicorder2__control__RenderingOptions"},
        {"", "anonymous"},
        {nullptr, "anonymous"},
        {"9lives", "_lives"},
        {"_x9", "_x9"},
        {"-a", "_a"},
        {"a b.c-d_e<f>", "a_b.c-d_e_f_"},
        {"gr\xC3\xBC\xC3\x9F", "gr____"}};
    for (const Case& entry : cases) {
        // The old content shows that the result replaces the string rather than being appended to
        // it.
        std::string elementName = "old";
        XmlSerializerOut::makeElementName(entry.name, elementName);
        EXPECT_EQ(entry.elementName, elementName);
    }
}

TEST(XmlSerializerOut, TypeNamesAreMadeSafeForTheAttribute) {
    // The type keeps ">", which is allowed in an attribute value, while the quotes, "<", "&" and
    // "^" become underscores. The element name is sanitised in the closing tag as well, so that
    // both tags match.
    EXPECT_EQ("\n<a_b type='x_y_z_w_v_u>t'>\n</a_b>", writtenBy([](XmlSerializerOut& out) {
                  out.writeTagOpen("a b", "x^y<z&w\"v'u>t");
                  out.writeTagClose("a b");
              }));
}

TEST(XmlSerializerOut, ValueTypesUseTheDefaultTextForms) {
    struct Case {
        const char* name;
        void (*write)(SerializerOut& out);
        const char* written;
    };

    // The lambdas capture nothing, so they convert to plain function pointers and fit in the
    // table. They write through the base class, which picks the form by type: signed and unsigned
    // char are numbers, while plain char is text in CDATA. Floating-point values get six
    // significant digits, so 1234567.0f becomes 1.23457e+06.
    const Case cases[] = {
        {"boolTrue", [](SerializerOut& out) { out << true; }, "1"},
        {"boolFalse", [](SerializerOut& out) { out << false; }, "0"},
        {"byte", [](SerializerOut& out) { out << static_cast<signed char>(-128); }, "-128"},
        {"unsignedByte", [](SerializerOut& out) { out << static_cast<unsigned char>(200); }, "200"},
        {"float", [](SerializerOut& out) { out << 3.14159274f; }, "3.14159"},
        {"floatLarge", [](SerializerOut& out) { out << 1234567.0f; }, "1.23457e+06"},
        {"double", [](SerializerOut& out) { out << 0.000012345678; }, "1.23457e-05"},
        {"char", [](SerializerOut& out) { out << 'q'; }, "<![CDATA[q]]>"},
        {"nullCString", [](SerializerOut& out) { out << static_cast<const char*>(nullptr); }, ""},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(entry.written, writtenBy([&](XmlSerializerOut& out) { entry.write(out); }))
            << entry.name;
    }
}

TEST(XmlSerializerOut, EmptyNestedObjectClosesOnItsOwnLine) {
    SerializerOuter outer;
    const std::string document = writeXml(outer);
    // The closing tag is indented like the opening one although nothing lies between them. The
    // test of empty sequence elements below searches for this same layout.
    EXPECT_NE(std::string::npos, document.find("\t<list type='std::deque'>\n\t</list>\n"))
        << document;
}

TEST(XmlSerializerIn, ReadsBackWhatWasWritten) {
    SerializerOuter full = makeOuter();
    // Replaces the sample title, whose "]]>" would come back with an added space. The carriage
    // return must survive too, so the reader may not normalise line ends.
    full.title = "<&>\"'\xC3\xA4 \t\r\nend";
    full.list.emplace_back();
    full.list.back().label = "second";
    // Six digits are enough for this value, so it comes back exactly and the objects can be
    // compared for equality.
    full.list.back().scale = -123456.0f;
    SerializerOuter extremes;
    // Written as a subtraction because 2147483648 does not fit an int and so cannot simply be
    // negated as an int literal.
    extremes.inner.frames = -2147483647 - 1;
    extremes.inner.code = 32767;
    extremes.inner.small = -128;
    extremes.inner.scale = 3.0e38f;
    const SerializerOuter empty;
    const SerializerOuter* const cases[] = {&empty, &full, &extremes};
    for (const SerializerOuter* entry : cases) {
        const SerializerOuter& original = *entry;
        SerializerOuter read;
        // Reading has to replace the sequence: with three elements already present, appending to
        // them or leaving them in place would make the comparison fail.
        read.list.resize(3);
        readXml(writeXml(original), read);
        EXPECT_EQ(original, read) << writeXml(original);
    }
}

// The space added when writing is not removed when reading, so a text with "]]>" does not survive
// a round trip unchanged.
TEST(XmlSerializerIn, CdataEndReadsBackWithTheSpace) {
    SerializerOuter read;
    readXml(outerDocument, read);
    EXPECT_EQ("t]] >x", read.title);
    EXPECT_EQ("two\nlines", read.list.at(0).label);
}

TEST(XmlSerializerIn, FloatsKeepSixSignificantDigits) {
    // The writer keeps 6 significant digits, so the relative error is at most 5e-6.
    const float values[] = {3.14159274f, 1.0f / 3.0f, 1.0e30f, -2.5e-20f, 123456789.0f};
    for (const float value : values) {
        SerializerInner inner;
        inner.scale = value;
        SerializerInner read;
        readXml(writeXml(inner), read);
        // The tolerance scales with the value. For example, 123456789.0f is stored as 123456792
        // and written as 1.23457e+08, which is off by 208 where about 617 is allowed.
        EXPECT_NEAR(value, read.scale, std::fabs(value) * 5.0e-6f) << value;
    }
}

TEST(XmlSerializerIn, FloatsReadAsTheStreamExtractsThem) {
    // An underflow is a number (0 or a denormal, as the C library converts it); the stream
    // takes a sign, a leading point and an exponent; the number ends where a character cannot
    // belong to it.
    struct Case {
        const char* text;
        float expected;
    };

    // Text after the number is skipped up to the closing tag, so "2.5x" and "1.5.3" are accepted.
    // The expected value for 1e-40 comes from strtof, because the result for a denormal is left to
    // the C library.
    const Case cases[] = {
        {"1e-46", 0.0f},
        {"-1e-50", -0.0f},
        {"1e-40", std::strtof("1e-40", nullptr)},
        {"3.4028234e38", std::numeric_limits<float>::max()},
        {"+.5", 0.5f},
        {"2.5x", 2.5f},
        {"1.5.3", 1.5f},
    };
    for (const Case& c : cases) {
        SerializerOuter read;
        readXml(replaced(outerDocument, ">0.1</scale>", std::string(">") + c.text + "</scale>"),
                read);
        EXPECT_EQ(c.expected, read.inner.scale) << c.text;
        // 0.0f and -0.0f compare equal, so the sign of "-1e-50" has to be checked separately.
        EXPECT_EQ(std::signbit(c.expected), std::signbit(read.inner.scale)) << c.text;
    }
}

TEST(XmlSerializerIn, StructureErrorsNameFileAndLine) {
    struct Case {
        const char* name;
        const char* original;
        const char* replacement;
        const char* message;
        const char* method;
    };

    const Case cases[] = {
        {"wrongTagName", "<frames type='dwordsigned'>5</frames>",
         "<count type='dwordsigned'>5</count>",
         "xml structure doesnt match class: expected 'frames' tag, but found 'count' tag\n"
         "(file: outer.xml, line: 10)",
         "readTagOpen"},
        {"missingItem", "\t\t<scale type='floatingpointsingle'>0.1</scale>\n", "",
         "xml structure doesnt match class: expected 'scale' tag, but found 'isOn' tag\n"
         "(file: outer.xml, line: 11)",
         "readTagOpen"},
        {"rootOfAnotherClass",
         "<korvane__test__SerializerOuter type=", "<korvane__test__SerializerOther type=",
         "xml structure doesnt match class: expected 'korvane::test::SerializerOuter' tag, but "
         "found 'korvane__test__SerializerOther' tag\n(file: outer.xml, line: 5)",
         "readTagOpen"},
        {"instructionAfterProlog", "\n<!-- an outer", "\n<?other instruction?>\n<!-- an outer",
         "xml structure doesnt match class: expected opening tag\n(file: outer.xml, line: 4)",
         "readTagOpen"},
        {"doubleQuotedProlog", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
         "xml serialization version not supported\n(file: outer.xml, line: 1)", "readProlog"},
        {"otherVersion", "korvane-XmlSerializer version='1.0'",
         "korvane-XmlSerializer version='2.0'",
         "xml serialization version not supported\n(file: outer.xml, line: 2)", "readProlog"},
        {"elementBeforeProlog", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>",
         "<start/>", "xml serialization version not supported\n(file: outer.xml, line: 1)",
         "readProlog"},
        {"wrongClosingTag", ">5</frames>", ">5</frame>",
         "xml structure doesnt match class: expected 'frames' tag, but found 'frame' tag\n"
         "(file: outer.xml, line: 10)",
         "readTagClose"},
        {"openingForClosing", ">5</frames>", ">5<frames>",
         "xml structure doesnt match class: expected closing tag\n(file: outer.xml, line: 10)",
         "readTagClose"},
        {"spaceBeforeCdata", "<title type='std::string'><![CDATA[",
         "<title type='std::string'> <![CDATA[",
         "no CDATA for string item\n(file: outer.xml, line: 6)", "checkCdataOpen"},
        {"lineFeedBeforeCdata", "<title type='std::string'><![CDATA[",
         "<title type='std::string'>\n<![CDATA[",
         "no CDATA for string item\n(file: outer.xml, line: 6)", "checkCdataOpen"},
        {"stringWithoutCdata", "<![CDATA[t]] >x]]>", "plain",
         "no CDATA for string item\n(file: outer.xml, line: 6)", "checkCdataOpen"},
        {"foreignElementInSequence", "\t\t<element type='korvane::test::SerializerInner'>",
         "\t\t<item type='korvane::test::SerializerInner'>",
         "xml structure doesnt match class: expected 'element' opening tag or 'list' closing "
         "tag, but found 'item' tag\n(file: outer.xml, line: 19)",
         "readTagOpenElement"},
        {"lineFeedsBeforeValueCount", "<frames type='dwordsigned'>5</frames>",
         "<frames type='dwordsigned'>\n\n5\n</frames>\n<bad/>",
         "xml structure doesnt match class: expected 'scale' tag, but found 'bad' tag\n"
         "(file: outer.xml, line: 14)",
         "readTagOpen"},
    };
    for (const Case& entry : cases) {
        // A new object for each case, since a read that fails midway may already have filled some
        // fields.
        SerializerOuter read;
        try {
            readXml(replaced(outerDocument, entry.original, entry.replacement), read);
            // ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << entry.name << ": no error";
        } catch (const Exception& exception) {
            // getMessage gives the text without the class and method, which are compared on their
            // own below.
            EXPECT_STREQ(entry.message, exception.getMessage()) << entry.name;
            EXPECT_STREQ("korvane::utility::XmlSerializerIn", exception.getClassName())
                << entry.name;
            EXPECT_STREQ(entry.method, exception.getMethodName()) << entry.name;
        }
    }
}

// These errors come from the state of the stream, not from the structure, so the exception carries
// the base class's name, no method and no line number. The message is therefore the same for a bad
// number and for a document that ends too early.
TEST(XmlSerializerIn, StreamFailuresBecomeTheStreamFailureException) {
    struct Case {
        const char* name;
        const char* original;
        const char* replacement;
        bool isCutAfterReplacement;
    };

    // 2147483648 is one above the largest int, and 3.5e38 is above the largest float, about
    // 3.4028e38. A bool accepts just 0 and 1. An element with nothing between its two tags fails,
    // unlike the self-closing form, which the next test accepts.
    const Case cases[] = {
        {"wordForNumber", ">5</frames>", ">five</frames>", false},
        {"emptyNumber", ">5</frames>", "></frames>", false},
        {"overflow", ">5</frames>", ">2147483648</frames>", false},
        {"floatOverflow", ">0.1</scale>", ">3.5e38</scale>", false},
        {"notANumber", ">0.1</scale>", ">nan</scale>", false},
        {"infinity", ">0.1</scale>", ">inf</scale>", false},
        {"minusInfinity", ">0.1</scale>", ">-infinity</scale>", false},
        {"exponentWithoutDigits", ">0.1</scale>", ">1e</scale>", false},
        {"twoSigns", ">0.1</scale>", ">+-1</scale>", false},
        {"boolTwo", ">1</isOn>", ">2</isOn>", false},
        {"byteOutOfRange", ">-3</small>", ">300</small>", false},
        {"endInsideTag", "\t</inner>", "\t</inn", true},
        {"endInsideComment", "<!-- the inner -_ object -->", "<!-- the inner", true},
        {"endInsideCdata", "<![CDATA[t]] >x]]>", "<![CDATA[t]]", true},
    };
    for (const Case& entry : cases) {
        std::string document = replaced(outerDocument, entry.original, entry.replacement);
        if (entry.isCutAfterReplacement) {
            // Drops everything after the replacement, so the document ends inside the tag, comment
            // or CDATA section: "\t</inn" becomes its last text.
            document.resize(document.find(entry.replacement) + std::strlen(entry.replacement));
        }
        SerializerOuter read;
        try {
            readXml(document, read);
            ADD_FAILURE() << entry.name << ": no error";
        } catch (const Exception& exception) {
            EXPECT_STREQ(
                "serialization stream failure - iostream object has failbit set\n(file: outer.xml)",
                exception.getMessage())
                << entry.name;
            EXPECT_STREQ("korvane::utility::SerializerIn", exception.getClassName()) << entry.name;
            EXPECT_STREQ("unknown-method", exception.getMethodName()) << entry.name;
        }
    }
}

TEST(XmlSerializerIn, EmptyElementKeepsTheDefault) {
    const char* emptyForms[] = {"<frames type='dwordsigned'/>", "<frames type='dwordsigned' />",
                                "<frames/>", "<frames />"};
    for (const char* emptyForm : emptyForms) {
        SerializerOuter read;
        // 42 differs from both the class default and the 5 in the document, so it shows that the
        // field was left untouched.
        read.inner.frames = 42;
        readXml(replaced(outerDocument, "<frames type='dwordsigned'>5</frames>", emptyForm), read);
        EXPECT_EQ(42, read.inner.frames) << emptyForm;
        // The item after the empty one has to be read normally, which shows that the reader did
        // not wait for a closing tag.
        EXPECT_FLOAT_EQ(0.1f, read.inner.scale) << emptyForm;
    }
}

// The return value tells an absent value from one that was read: false leaves the variable at 3,
// and the next call finds the second element and stores 7.
TEST(XmlSerializerIn, EmptyItemReturnsFalse) {
    std::istringstream stream("<frames />\n<frames>7</frames>");
    XmlSerializerIn in(stream, "items.xml");
    int frames = 3;
    EXPECT_FALSE(readItem(in, "frames", frames));
    EXPECT_EQ(3, frames);
    EXPECT_TRUE(readItem(in, "frames", frames));
    EXPECT_EQ(7, frames);
}

TEST(XmlSerializerIn, CommentsAndCdataBetweenElementsAreSkipped) {
    // Includes tags inside a comment and inside CDATA, a "--" in a comment, a CDATA text with "]]
    // " before its end, and the shortest forms "<!---->" and "<!>". A reader that looked for the
    // next "<" or ">" alone would stop inside them.
    const std::string skipped =
        "<!-- a note -- with <tags> -->\n<![CDATA[ <frames> ]] ]]>\n<!DOCTYPE x>\n<!---->"
        "<!>";
    SerializerOuter plain;
    readXml(outerDocument, plain);
    SerializerOuter read;
    // The text is placed on both sides of the element, so it is skipped before an opening tag and
    // again after a closing one.
    readXml(replaced(outerDocument, "\t\t<frames type='dwordsigned'>5</frames>",
                     skipped + "<frames type='dwordsigned'>5</frames>" + skipped),
            read);
    EXPECT_EQ(plain, read);
}

TEST(XmlSerializerIn, SequenceElementsMayBeEmpty) {
    const SerializerOuter defaults;
    const std::string emptyList = writeXml(defaults);
    // Has to match the writer's layout for an empty sequence exactly, line feed and tab included,
    // or the replacements below find nothing.
    const std::string listTags = "<list type='std::deque'>\n\t</list>";
    SerializerOuter twoDefaults;
    readXml(replaced(emptyList, listTags,
                     "<list type='std::deque'><element/>\n<element type='x' /></list>"),
            twoDefaults);
    EXPECT_EQ(2u, twoDefaults.list.size());
    SerializerOuter none;
    // A self-closing sequence clears what was there, whereas a self-closing single item keeps its
    // old value.
    none.list.resize(1);
    readXml(replaced(emptyList, listTags, "<list/>"), none);
    EXPECT_TRUE(none.list.empty());
}

// A char takes the first character of its section and the rest is skipped, or a space if the
// section is empty. The next read has to start at the following section.
TEST(XmlSerializerIn, ReadsCharactersAndCStringsFromCdata) {
    std::istringstream stream(
        "<![CDATA[xyz]]><![CDATA[]]><![CDATA[abcdef]]><![CDATA[ab]]>\n<next/>");
    XmlSerializerIn in(stream, "values.xml");
    char first = 0;
    char empty = 0;
    in >> first >> empty;
    EXPECT_EQ('x', first);
    EXPECT_EQ(' ', empty);
    // Through a char pointer the array's size is lost, so the length of the text already in the
    // buffer sets the limit. Three dots leave room for three characters, and "abcdef" is cut to
    // "abc". The buffer must therefore hold a terminated text before the read.
    char small[4] = {'.', '.', '.', '\0'};
    in >> static_cast<char*>(small);
    EXPECT_STREQ("abc", small);
    // Seven places are available, so the shorter text fits whole and is terminated after "ab".
    char large[8] = {'.', '.', '.', '.', '.', '.', '.', '\0'};
    in >> static_cast<char*>(large);
    EXPECT_STREQ("ab", large);
    // readTagOpen answers false for a self-closing tag. Reaching it means passing the line feed
    // before it, so the line count is then 2.
    EXPECT_TRUE(in.readTagOpen("next") == false);
    EXPECT_EQ(2, in.getLine());
}

TEST(XmlSerializerIn, LongMessageIsCutTo255Characters) {
    // The text before the name takes 47 characters, so 208 of the 300 letters fit into 255 and the
    // line number is lost.
    const std::string fileName(300, 'f');
    SerializerOuter read;
    try {
        readXml(replaced(outerDocument, "korvane-XmlSerializer version='1.0'",
                         "korvane-XmlSerializer version='2.0'"),
                read, fileName);
        ADD_FAILURE() << "no error";
    } catch (const Exception& exception) {
        const std::string expected =
            ("xml serialization version not supported\n(file: " + fileName).substr(0, 255);
        EXPECT_EQ(expected, exception.getMessage());
    }
}

TEST(XmlSerializerIn, NumbersIgnoreTheProcessLocale) {
    // Set before the streams are created, because a new stream takes the global locale current at
    // that time.
    const test::CommaLocaleScope commaLocale;
    SerializerInner inner;
    inner.frames = 1234567;
    inner.scale = 1234.5f;
    std::ostringstream output;
    writeObject<XmlSerializerOut>(output, inner);
    EXPECT_NE(std::string::npos, output.str().find(">1234567</frames>")) << output.str();
    EXPECT_NE(std::string::npos, output.str().find(">1234.5</scale>")) << output.str();
    // The numbers were written with a point, yet the stream still has its comma locale, so the
    // writer may not leave a changed locale behind. The same is checked for the reader's stream
    // below.
    EXPECT_EQ(',', std::use_facet<std::numpunct<char>>(output.getloc()).decimal_point());
    std::istringstream input(output.str());
    SerializerInner read;
    readObject<XmlSerializerIn>(input, "inner.xml", read);
    EXPECT_EQ(inner, read);
    EXPECT_EQ(',', std::use_facet<std::numpunct<char>>(input.getloc()).decimal_point());
}

}  // namespace
}  // namespace korvane::utility
