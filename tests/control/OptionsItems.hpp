/*
 * Builds rendering options documents as text and passes options through the XML serializer in
 * memory. A test usually starts from an OptionsItems, plain or from otherItems, replaces single
 * members and hands it to optionsDocument, which puts the pieces together with item; the resulting
 * string can go to readOptions. In the other direction, writeOptions turns an options object into
 * text that can be compared with defaultDocument. Everything is inline, so several test sources
 * can include it, and the functions keep no state between calls.
 */
#pragma once

#include "control/RenderingOptions.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <optional>
#include <sstream>
#include <string>

// Options files for the tests, built from text so that they can hold any value, also ones the
// options would never write.
namespace lumicorder2::control::test {

// Handed to readObject along with the stream. The content comes from the string the test supplies,
// so readOptions itself opens no file of this name.
inline const char* const fileName = "render.options.lx.xml";

// Shared by optionsDocument and defaultDocument, so a change here alters both. It ends in a line
// break, so the root element or a comment can follow directly. As a pointer to a literal it is set
// before any run-time initialization, and so is ready when defaultDocument is built from it at
// program start.
inline const char* const prolog =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
    "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' "
    "'exact class match required'?>\n";

// Parses the text through a string stream into a default-constructed object and returns that
// object by value. Nothing is caught here, so an exception from readObject reaches the calling
// test.
inline RenderingOptions readOptions(const std::string& document) {
    std::istringstream stream(document);
    RenderingOptions options;
    // The template argument selects the XML reader. Whatever readObject leaves unassigned keeps
    // the value that the RenderingOptions constructor gave it.
    korvane::utility::readObject<korvane::utility::XmlSerializerIn>(stream, fileName, options);
    return options;
}

// Serializes into memory and returns the whole text, comments and indentation included, so that a
// comparison with defaultDocument is sensitive to every character.
inline std::string writeOptions(const RenderingOptions& options) {
    std::ostringstream stream;
    korvane::utility::writeObject<korvane::utility::XmlSerializerOut>(stream, options);
    return stream.str();
}

/// The text of every item of an options file, each given as its element (or a value), so that
/// a test can replace one item and keep the rest.
struct OptionsItems {
    // A complete element, which optionsDocument inserts unchanged: a replacement has to bring its
    // own two tabs and its closing line break. The default is an element without any children.
    std::string projection = "\t\t<projection type='lumicorder2::transport::Projection'/>\n";
    // Only the text between the tags; optionsDocument adds name, type and indentation. An empty
    // string still yields an element, just one without content, which is not the same as leaving
    // the item out.
    std::string imageWidth = "";
    std::string imageHeight = "";
    // Like projection a complete element, indented by two tabs because it stands inside
    // immutableOptions.
    std::string defaultObjectColor = "\t\t<defaultObjectColor type='korvane::graphics::CieXyz'/>\n";
    std::string secondsBetweenSaves = "";
    std::string tonemapAdaptationLuminance = "";
    std::string emitterPathNumber = "";
    std::string photonMapSize = "";
    std::string lightsourceEmittanceThreshold = "";
    std::string emitterPathLengthLimit = "";
    std::string emitterPathEndThreshold = "";
    std::string eyePathLengthLimit = "";
    std::string eyePathEndThreshold = "";
    // Also a complete element, but with one tab, since it is a direct child of the root.
    std::string displayCharacteristics =
        "\t<displayCharacteristics type='lumicorder2::imaging::DisplayMeasures'/>\n";
    std::string isIlluminationLogging = "";
    std::string isRasterizerLogging = "";
    /// Left out of the document when absent, as in files written before the item.
    std::optional<std::string> photonRadiusAlpha = std::string();
    /// Left out when absent, as in files written before the item (the default here, so that
    /// the tests' renders keep the numbers of frames that follow each other).
    std::optional<std::string> frameIndexedSampling;
    /// Left out when absent, as in files written before the item: eye paths end at their
    /// first diffuse bounce.
    std::optional<std::string> finalGatherBounces;
};

// A basic item: empty for an empty value.
inline std::string item(const char* name, const char* typeName, const std::string& value,
                        const char* indent = "\t") {
    // Uses the self-closing form, so an empty value gives one tag rather than an opening and
    // closing pair with nothing between.
    if (value.empty()) {
        return std::string(indent) + "<" + name + " type='" + typeName + "'/>\n";
    }
    // The value goes in as it is, without XML escaping, so markup characters in it become part of
    // the document's structure. For example, imageWidth with type dwordsigned, value 320 and two
    // tabs gives one line holding 320 between its tags, ended by a line break.
    return std::string(indent) + "<" + name + " type='" + typeName + "'>" + value + "</" + name +
           ">\n";
}

// Joins the items in the same order as defaultDocument, but without its comments or the blank line
// after the prolog, so the text differs from a written file even for equal values. The last three
// items have three states: no value omits the element, an empty string writes it without content,
// and other text becomes its content. A plain OptionsItems therefore includes an empty
// photonRadiusAlpha but neither frameIndexedSampling nor finalGatherBounces.
inline std::string optionsDocument(const OptionsItems& items) {
    return std::string(prolog) +
           "<lumicorder2__control__RenderingOptions type='lumicorder2::control::RenderingOptions'>"
           "\n"
           "\t<immutableOptions type='lumicorder2::control::RenderingOptionsImmutable'>\n" +
           items.projection + item("imageWidth", "dwordsigned", items.imageWidth, "\t\t") +
           item("imageHeight", "dwordsigned", items.imageHeight, "\t\t") +
           items.defaultObjectColor + "\t</immutableOptions>\n" +
           item("secondsBetweenSaves", "dwordsigned", items.secondsBetweenSaves) +
           item("tonemapAdaptationLuminance", "floatingpointsingle",
                items.tonemapAdaptationLuminance) +
           item("emitterPathNumber", "dwordsigned", items.emitterPathNumber) +
           item("photonMapSize", "dwordsigned", items.photonMapSize) +
           item("lightsourceEmittanceThreshold", "floatingpointsingle",
                items.lightsourceEmittanceThreshold) +
           item("emitterPathLengthLimit", "dwordsigned", items.emitterPathLengthLimit) +
           item("emitterPathEndThreshold", "floatingpointsingle", items.emitterPathEndThreshold) +
           item("eyePathLengthLimit", "dwordsigned", items.eyePathLengthLimit) +
           item("eyePathEndThreshold", "floatingpointsingle", items.eyePathEndThreshold) +
           items.displayCharacteristics +
           item("isIlluminationLogging", "boolean", items.isIlluminationLogging) +
           item("isRasterizerLogging", "boolean", items.isRasterizerLogging) +
           (items.photonRadiusAlpha
                ? item("photonRadiusAlpha", "floatingpointsingle", *items.photonRadiusAlpha)
                : std::string()) +
           (items.frameIndexedSampling
                ? item("frameIndexedSampling", "boolean", *items.frameIndexedSampling)
                : std::string()) +
           (items.finalGatherBounces
                ? item("finalGatherBounces", "dwordsigned", *items.finalGatherBounces)
                : std::string()) +
           "</lumicorder2__control__RenderingOptions>\n";
}

// Wraps three component items in a parent element. The case of the component names must suit the
// type: the CieXyz elements here use upper case, the Vector3f and UnitVector3f ones lower case. An
// empty component string gives an empty component element; a null pointer is not allowed, because
// item takes the value as a std::string.
inline std::string vectorItem(const char* name, const char* typeName, const char* x, const char* y,
                              const char* z, const char* indent, bool isUpperCase = false) {
    // One tab deeper than the parent. It is a named variable so that the pointers from c_str stay
    // valid throughout the expression below.
    const std::string inner = std::string(indent) + "\t";
    return std::string(indent) + "<" + name + " type='" + typeName + "'>\n" +
           item(isUpperCase ? "X" : "x", "floatingpointsingle", x, inner.c_str()) +
           item(isUpperCase ? "Y" : "y", "floatingpointsingle", y, inner.c_str()) +
           item(isUpperCase ? "Z" : "z", "floatingpointsingle", z, inner.c_str()) + indent + "</" +
           name + ">\n";
}

// Every item with a value other than its default.
inline OptionsItems otherItems() {
    // Starts from the plain set and then assigns each member, including the three optional ones,
    // so the document built from it omits no item. A new member of OptionsItems needs a line here
    // too.
    OptionsItems items;
    // The children sit three tabs deep and vector components four. The two directions already have
    // length 1 and are perpendicular, and the numbers are exact in binary floating point, so they
    // can be compared without rounding.
    items.projection =
        "\t\t<projection type='lumicorder2::transport::Projection'>\n" +
        vectorItem("eyePosition", "korvane::graphics::Vector3f", "1.5", "-2", "30", "\t\t\t") +
        vectorItem("lookDirection", "korvane::graphics::UnitVector3f", "-1", "0", "0", "\t\t\t") +
        vectorItem("upDirection", "korvane::graphics::UnitVector3f", "0", "0", "1", "\t\t\t") +
        item("width", "floatingpointsingle", "0.5", "\t\t\t") +
        item("screenDistance", "floatingpointsingle", "0.25", "\t\t\t") +
        item("lensDiameter", "floatingpointsingle", "0.125", "\t\t\t") +
        item("focalLength", "floatingpointsingle", "12", "\t\t\t") + "\t\t</projection>\n";
    // Width and height differ from each other as well as from the default 624 by 400, so
    // exchanging them would be noticed.
    items.imageWidth = "320";
    items.imageHeight = "240";
    // The final true selects the upper-case component names that CieXyz elements carry.
    items.defaultObjectColor = vectorItem("defaultObjectColor", "korvane::graphics::CieXyz", "0.25",
                                          "0.5", "0.75", "\t\t", true);
    items.secondsBetweenSaves = "60";
    items.tonemapAdaptationLuminance = "12.5";
    items.emitterPathNumber = "4";
    items.photonMapSize = "1000";
    items.lightsourceEmittanceThreshold = "2.5";
    // The emitter path and eye path settings share their defaults, 16 and 0, but get different
    // values here: 8 and 0.25 against 5 and 0.125. Mixing up the two pairs therefore changes the
    // result.
    items.emitterPathLengthLimit = "8";
    items.emitterPathEndThreshold = "0.25";
    items.eyePathLengthLimit = "5";
    items.eyePathEndThreshold = "0.125";
    // Each chromaticities element holds one coordinate for three primaries, so a primary is read
    // down the elements, not along one. Its coordinates add up to 1: the first has 0.64 + 0.33 +
    // 0.03, the second 0.3 + 0.6 + 0.1, the third 0.15 + 0.06 + 0.79. Changing one number means
    // adjusting another in the same position.
    items.displayCharacteristics =
        "\t<displayCharacteristics type='lumicorder2::imaging::DisplayMeasures'>\n" +
        vectorItem("blackPoint", "korvane::graphics::CieXyz", "1", "1.5", "2", "\t\t", true) +
        vectorItem("whitePoint", "korvane::graphics::CieXyz", "90", "100", "110", "\t\t", true) +
        vectorItem("chromaticitiesXyzX", "korvane::graphics::Vector3f", "0.64", "0.3", "0.15",
                   "\t\t") +
        vectorItem("chromaticitiesXyzY", "korvane::graphics::Vector3f", "0.33", "0.6", "0.06",
                   "\t\t") +
        vectorItem("chromaticitiesXyzZ", "korvane::graphics::Vector3f", "0.03", "0.1", "0.79",
                   "\t\t") +
        vectorItem("gammaXyz", "korvane::graphics::Vector3f", "2.4", "2.2", "1.8", "\t\t") +
        "\t</displayCharacteristics>\n";
    // Booleans are written as digits, 1 here against 0 in defaultDocument.
    items.isIlluminationLogging = "1";
    items.isRasterizerLogging = "1";
    items.photonRadiusAlpha = "0.5";
    // Has no value in a plain OptionsItems, so this assignment is what makes optionsDocument write
    // the element.
    items.frameIndexedSampling = "1";
    items.finalGatherBounces = "2";
    return items;
}

// The options file of the defaults, as written.
inline const std::string defaultDocument =
    std::string(prolog) +
    "\n"
    "<!-- all options for controlling a rendering -->\n"
    "<lumicorder2__control__RenderingOptions type='lumicorder2::control::RenderingOptions'>\n"
    "\t<!-- options that are fixed across different sessions of the same render -->\n"
    "\t<immutableOptions type='lumicorder2::control::RenderingOptionsImmutable'>\n"
    "\t\t<projection type='lumicorder2::transport::Projection'>\n"
    "\t\t\t<!-- point in space where the eye is -->\n"
    "\t\t\t<eyePosition type='korvane::graphics::Vector3f'>\n"
    "\t\t\t\t<x type='floatingpointsingle'>0</x>\n"
    "\t\t\t\t<y type='floatingpointsingle'>0</y>\n"
    "\t\t\t\t<z type='floatingpointsingle'>0</z>\n"
    "\t\t\t</eyePosition>\n"
    "\t\t\t<!-- the direction vector along which the eye is looking -->\n"
    "\t\t\t<lookDirection type='korvane::graphics::UnitVector3f'>\n"
    "\t\t\t\t<x type='floatingpointsingle'>0</x>\n"
    "\t\t\t\t<y type='floatingpointsingle'>0</y>\n"
    "\t\t\t\t<z type='floatingpointsingle'>1</z>\n"
    "\t\t\t</lookDirection>\n"
    "\t\t\t<!-- the direction that defines upright -->\n"
    "\t\t\t<upDirection type='korvane::graphics::UnitVector3f'>\n"
    "\t\t\t\t<x type='floatingpointsingle'>0</x>\n"
    "\t\t\t\t<y type='floatingpointsingle'>1</y>\n"
    "\t\t\t\t<z type='floatingpointsingle'>0</z>\n"
    "\t\t\t</upDirection>\n"
    "\t\t\t<!-- width of the screen in scene units -->\n"
    "\t\t\t<width type='floatingpointsingle'>0.285</width>\n"
    "\t\t\t<!-- distance of the screen from the lens in scene units -->\n"
    "\t\t\t<screenDistance type='floatingpointsingle'>0.5</screenDistance>\n"
    "\t\t\t<!-- diameter of the lens in scene units -->\n"
    "\t\t\t<lensDiameter type='floatingpointsingle'>0.01</lensDiameter>\n"
    "\t\t\t<!-- focal length of the lens in scene units -->\n"
    "\t\t\t<focalLength type='floatingpointsingle'>4</focalLength>\n"
    "\t\t</projection>\n"
    "\t\t<imageWidth type='dwordsigned'>624</imageWidth>\n"
    "\t\t<imageHeight type='dwordsigned'>400</imageHeight>\n"
    "\t\t<defaultObjectColor type='korvane::graphics::CieXyz'>\n"
    "\t\t\t<X type='floatingpointsingle'>0</X>\n"
    "\t\t\t<Y type='floatingpointsingle'>0</Y>\n"
    "\t\t\t<Z type='floatingpointsingle'>0</Z>\n"
    "\t\t</defaultObjectColor>\n"
    "\t</immutableOptions>\n"
    "\t<secondsBetweenSaves type='dwordsigned'>240</secondsBetweenSaves>\n"
    "\t<!-- cd/m2 -->\n"
    "\t<tonemapAdaptationLuminance type='floatingpointsingle'>30</tonemapAdaptationLuminance>\n"
    "\t<emitterPathNumber type='dwordsigned'>1</emitterPathNumber>\n"
    "\t<photonMapSize type='dwordsigned'>50000</photonMapSize>\n"
    "\t<!-- watts -->\n"
    "\t<lightsourceEmittanceThreshold type='floatingpointsingle'>10"
    "</lightsourceEmittanceThreshold>\n"
    "\t<emitterPathLengthLimit type='dwordsigned'>16</emitterPathLengthLimit>\n"
    "\t<emitterPathEndThreshold type='floatingpointsingle'>0</emitterPathEndThreshold>\n"
    "\t<eyePathLengthLimit type='dwordsigned'>16</eyePathLengthLimit>\n"
    "\t<eyePathEndThreshold type='floatingpointsingle'>0</eyePathEndThreshold>\n"
    "\t<displayCharacteristics type='lumicorder2::imaging::DisplayMeasures'>\n"
    "\t\t<!-- CIE XYZ -->\n"
    "\t\t<blackPoint type='korvane::graphics::CieXyz'>\n"
    "\t\t\t<X type='floatingpointsingle'>2.3775</X>\n"
    "\t\t\t<Y type='floatingpointsingle'>2.5</Y>\n"
    "\t\t\t<Z type='floatingpointsingle'>2.7225</Z>\n"
    "\t\t</blackPoint>\n"
    "\t\t<!-- CIE XYZ -->\n"
    "\t\t<whitePoint type='korvane::graphics::CieXyz'>\n"
    "\t\t\t<X type='floatingpointsingle'>80.835</X>\n"
    "\t\t\t<Y type='floatingpointsingle'>85</Y>\n"
    "\t\t\t<Z type='floatingpointsingle'>92.565</Z>\n"
    "\t\t</whitePoint>\n"
    "\t\t<!-- CIE xyz -->\n"
    "\t\t<chromaticitiesXyzX type='korvane::graphics::Vector3f'>\n"
    "\t\t\t<x type='floatingpointsingle'>0.61</x>\n"
    "\t\t\t<y type='floatingpointsingle'>0.29</y>\n"
    "\t\t\t<z type='floatingpointsingle'>0.15</z>\n"
    "\t\t</chromaticitiesXyzX>\n"
    "\t\t<!-- CIE xyz -->\n"
    "\t\t<chromaticitiesXyzY type='korvane::graphics::Vector3f'>\n"
    "\t\t\t<x type='floatingpointsingle'>0.35</x>\n"
    "\t\t\t<y type='floatingpointsingle'>0.59</y>\n"
    "\t\t\t<z type='floatingpointsingle'>0.063</z>\n"
    "\t\t</chromaticitiesXyzY>\n"
    "\t\t<!-- CIE xyz -->\n"
    "\t\t<chromaticitiesXyzZ type='korvane::graphics::Vector3f'>\n"
    "\t\t\t<x type='floatingpointsingle'>0.04</x>\n"
    "\t\t\t<y type='floatingpointsingle'>0.12</y>\n"
    "\t\t\t<z type='floatingpointsingle'>0.787</z>\n"
    "\t\t</chromaticitiesXyzZ>\n"
    "\t\t<!-- CIE xyz -->\n"
    "\t\t<gammaXyz type='korvane::graphics::Vector3f'>\n"
    "\t\t\t<x type='floatingpointsingle'>2.222</x>\n"
    "\t\t\t<y type='floatingpointsingle'>2.222</y>\n"
    "\t\t\t<z type='floatingpointsingle'>2.222</z>\n"
    "\t\t</gammaXyz>\n"
    "\t</displayCharacteristics>\n"
    "\t<isIlluminationLogging type='boolean'>0</isIlluminationLogging>\n"
    "\t<isRasterizerLogging type='boolean'>0</isRasterizerLogging>\n"
    "\t<!-- progressive photon gathers: 2/3 shrinks their radius frame by frame, 1 keeps it -->\n"
    "\t<photonRadiusAlpha type='floatingpointsingle'>0.666667</photonRadiusAlpha>\n"
    "\t<!-- 1: each frame's sample numbers follow from its number alone, so that shards of the "
    "render can run on many machines; 0: they continue from the frame before -->\n"
    "\t<frameIndexedSampling type='boolean'>1</frameIndexedSampling>\n"
    "\t<!-- eye paths follow this many of the bounces they would end on before they take the "
    "photon maps' estimate, which moves its bias at edges away from what is seen -->\n"
    "\t<finalGatherBounces type='dwordsigned'>0</finalGatherBounces>\n"
    "</lumicorder2__control__RenderingOptions>\n";

}  // namespace lumicorder2::control::test
