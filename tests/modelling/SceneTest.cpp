/*
 * Checks how a Scene is read from a document and answers questions about its materials and
 * objects. Small helpers build the XML from the inside out: items, then material and object
 * elements, then lists, and sceneDocument joins them in the order the reader expects. A test fills
 * a SceneItems, has readScene load it and then looks at counts, names, indices, the root object or
 * the log; for bad documents readFailure turns the exception into texts to compare. The last test
 * feeds the byte form to the scene directly.
 */
#include "modelling/ObjectRenderable.hpp"
#include "modelling/Scene.hpp"
#include "support/LogCapture.hpp"
#include "utility/ByteSerializerIn.hpp"
#include "utility/ByteSerializerOut.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerOut.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::modelling {
namespace {

using lumicorder2::test::LogCapture;

// ---- Inline scene documents. The prolog takes lines 1 and 2; everything else is on line 3,
// so every structural error below is reported on line 3. ----

std::string prolog() {
    return std::string("<?") + korvane::utility::XmlSerializerOut::prologText + "?>\n<?" +
           korvane::utility::XmlSerializerOut::versionText +
           " 'object serialized to xml' 'exact class match required'?>\n";
}

// The value is a text and not a float, so that a test can also place something unreadable there,
// such as "soon".
std::string floatItem(const char* name, const std::string& value) {
    return std::string("<") + name + " type='floatingpointsingle'>" + value + "</" + name + ">";
}

// The value goes into a CDATA section unescaped, so it must not contain the sequence that closes
// one.
std::string stringItem(const char* name, const std::string& value) {
    return std::string("<") + name + " type='std::string'><![CDATA[" + value + "]]></" + name + ">";
}

/// A material element with default qualities and no images.
std::string material(const std::string& name) {
    std::string text = "<element type='lumicorder2::modelling::Material'>" +
                       stringItem("name", name) +
                       "<baseQualities type='lumicorder2::modelling::Qualities'/>";
    // Takes the item names from Material itself, so the document follows that list in both names
    // and order.
    for (const char* item : Material::imageItemNames) {
        text += stringItem(item, "");
    }
    return text + "</element>";
}

/// An object element of any type with the given items after the type and the name.
std::string object(const std::string& type, const std::string& name,
                   const std::string& items = "") {
    // An object of unknown type is written with no further items, which is why they default to
    // none: the reader can skip such an element only if it ends right after the name.
    return "<element type='lumicorder2::modelling::ObjectInstantiator'>" +
           stringItem("objectType", type) + stringItem("name", name) + items + "</element>";
}

/// A sphere of resolution 0 (eight triangles) of the named material.
std::string sphere(const std::string& name, const std::string& materialName) {
    // The material has to be listed in the same document, or the reading ends with an unfound
    // material name.
    return object("lumicorder2::modelling::ObjectMeshSphere", name,
                  floatItem("diameter", "2") + "<resolution type='dwordsigned'>0</resolution>" +
                      stringItem("materialRef", materialName));
}

std::string vectorItem(const char* name, const char* x, const char* y, const char* z) {
    return std::string("<") + name + " type='korvane::graphics::Vector3f'>" + floatItem("x", x) +
           floatItem("y", y) + floatItem("z", z) + "</" + name + ">";
}

// The type name can be replaced because the same form also serves 16-bit and boolean items.
std::string intItem(const char* name, int value, const char* type = "dwordsigned") {
    return std::string("<") + name + " type='" + type + "'>" + std::to_string(value) + "</" + name +
           ">";
}

/// A tetrahedron mesh of the named material.
std::string tetrahedron(const std::string& name, const std::string& materialName) {
    // The counts stand before the elements they count, so 4 has to match the four vertices here
    // and the four rows of corners below.
    std::string items = intItem("vertexCount", 4) + vectorItem("vertex", "0", "0", "0") +
                        vectorItem("vertex", "1", "0", "0") + vectorItem("vertex", "0", "1", "0") +
                        vectorItem("vertex", "0", "0", "1") + intItem("triangleCount", 4);
    // Each face leaves out one of the four vertices, in turn 3, 2, 1 and 0.
    const int corners[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (const auto& triangle : corners) {
        items += "<triangle type='lumicorder2::modelling::TriangleImplicit'>";
        for (int corner = 0; corner < 3; ++corner) {
            // The temporary string lives until the end of the whole statement, so the pointer from
            // c_str() stays valid during the call.
            items += intItem(("vertexIndex" + std::to_string(corner)).c_str(), triangle[corner],
                             "wordsigned");
        }
        items += intItem("interpolateNormal", 0, "boolean");
        for (const char* coordinate : {"tx0", "ty0", "tx1", "ty1", "tx2", "ty2"}) {
            items += intItem(coordinate, 0, "wordsigned");
        }
        items += "</triangle>";
    }
    return object("lumicorder2::modelling::ObjectMesh", name,
                  items + stringItem("materialRef", materialName));
}

// The defaults alone give a readable scene without materials or objects, so a test sets just what
// it is about. Some tests fill the struct by position, so the order of the members must stay as it
// is.
struct SceneItems {
    std::string timeBegin = "0";
    std::string timeEnd = "1";
    std::string mediumTransparency = "1";
    std::string mediumRefractiveIndex = "1";
    std::vector<std::string> materials;
    std::vector<std::string> objects;
};

std::string list(const char* name, const std::vector<std::string>& elements) {
    std::string text = std::string("<") + name + " type='std::deque'>";
    for (const std::string& element : elements) {
        text += element;
    }
    return text + "</" + name + ">";
}

// The reader takes the items strictly in this order; the malformed document tests depend on that
// by removing or swapping neighbours. In the root tag "__" stands for the "::" of the class name.
std::string sceneDocument(const SceneItems& items) {
    return prolog() + "<lumicorder2__modelling__Scene type='lumicorder2::modelling::Scene'>" +
           floatItem("timeBegin", items.timeBegin) + floatItem("timeEnd", items.timeEnd) +
           floatItem("mediumTransparency", items.mediumTransparency) +
           floatItem("mediumRefractiveIndex", items.mediumRefractiveIndex) +
           list("materials", items.materials) + list("objects", items.objects) +
           "</lumicorder2__modelling__Scene>\n";
}

// May be called again on the same scene, which is how the tests check that a second reading
// replaces the first. The name "scene.xml" reappears in the expected error messages.
void readScene(Scene& scene, const std::string& document) {
    std::istringstream stream(document);
    scene.readDocument(stream, "scene.xml");
}

// Holds copies of the texts, so they remain usable after the exception is gone.
struct Failure {
    std::string message;
    std::string className;
    std::string methodName;
};

/// The exception reading the document ends in (empty texts if it reads).
Failure readFailure(const std::string& document) {
    Scene scene;
    try {
        readScene(scene, document);
    } catch (const korvane::utility::Exception& exception) {
        // The method name may be null, and building a std::string from a null pointer is
        // undefined, so it is replaced by an empty text.
        return {exception.getMessage(), exception.getClassName(),
                exception.getMethodName() != nullptr ? exception.getMethodName() : ""};
    }
    // An unexpected success gives an empty message, which then fails the caller's comparison with
    // the expected one.
    return {};
}

TEST(Scene, FreshSceneIsEmpty) {
    Scene scene;
    EXPECT_EQ(0.0f, scene.getEmittanceThreshold());
    EXPECT_EQ(0.0f, scene.getTimeBegin());
    EXPECT_EQ(0.0f, scene.getTimeEnd());
    EXPECT_EQ(0, scene.getObjectCount());
    EXPECT_EQ(0, scene.getMaterialCount());
    // The medium is zero until a document has been read, while the documents built here give it 1
    // by default.
    EXPECT_EQ(0.0f, scene.getDefaultObject().getMediumTransparency());
    EXPECT_EQ(0.0f, scene.getDefaultObject().getMediumRefractiveIndex());
    // The default id leads to the default object the scene itself holds, and that object points
    // back to the scene.
    EXPECT_EQ(&scene.getDefaultObject(), scene.getDefaultId().getObject());
    EXPECT_EQ(&scene, scene.getDefaultObject().getScene());
}

TEST(Scene, SceneWithoutObjectsAnswersNullAndDoesNotMove) {
    Scene scene;
    SceneItems items;
    readScene(scene, sceneDocument(items));
    // The result tells whether anything moved, and an empty scene has nothing to move.
    EXPECT_FALSE(scene.setTime(0.5f));
    // With no objects even index 0 is out of range. The extremes of int would expose an index
    // calculation that overflows or a missing check for negative values.
    for (const int index : {INT_MIN, -1, 0, 1, INT_MAX}) {
        EXPECT_EQ(nullptr, scene.getObject(index)) << index;
        // The cast selects the const overload, which must give the same answer.
        EXPECT_EQ(nullptr, static_cast<const Scene&>(scene).getObject(index)) << index;
    }
    EXPECT_TRUE(scene.getRootId().isEmpty());
    EXPECT_EQ(0, scene.getRootId().getPathLength());
}

TEST(Scene, SummaryHasSevenLines) {
    Scene scene;
    SceneItems items;
    items.materials = {material("white")};
    items.objects = {sphere("ball", "white"), sphere("other", "white")};
    readScene(scene, sceneDocument(items));
    // The old content must be replaced and not added to.
    std::string summary = "old";
    scene.getSummary(summary);
    EXPECT_EQ("\nstart time: 0\nend time: 1\n\nnumber of objects: 2\n\nnumber of materials: 1\n",
              summary);
}

TEST(Scene, SummaryUsesTheDefaultFloatFormatInAnyLocale) {
    Scene scene;
    SceneItems items;
    items.timeBegin = "0.25";
    // The default format has six significant digits, so 1234567 is shown as 1.23457e+06.
    items.timeEnd = "1234567";
    readScene(scene, sceneDocument(items));
    // Returns the locale to restore later, and sets the classic one as the fallback for a system
    // without the German locale.
    const std::locale previous = std::locale::global(std::locale::classic());
    try {
        // This locale writes a decimal comma, so a summary that followed the global locale would
        // show 0,25. The document was read before the switch, so only the summary is exposed to
        // it.
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        // Without that locale the classic one stays; the expectation is the same.
    }
    std::string summary;
    scene.getSummary(summary);
    // Restored before the expectation, so a failing comparison cannot leave the changed locale to
    // later tests.
    std::locale::global(previous);
    EXPECT_EQ(
        "\nstart time: 0.25\nend time: 1.23457e+06\n\nnumber of objects: 0\n\nnumber of "
        "materials: 0\n",
        summary);
}

TEST(Scene, NameErrorsEndTheReading) {
    struct Case {
        const char* name;
        std::vector<std::string> materials;
        std::vector<std::string> objects;
        const char* message;
        const char* methodName;
    };

    // The names are checked in file order, materials first. The last case shows that an empty name
    // is an error even for an object type the scene does not know, although the unknown type alone
    // would only be logged.
    const Case cases[] = {
        {"duplicateMaterial",
         {material("white"), material("white")},
         {},
         "duplicate material name 'white'",
         "addName"},
        {"emptyMaterialName", {material("")}, {}, "null material name", "addName"},
        {"objectBeforeItsMaterial",
         {material("white")},
         {sphere("ball", "red")},
         "unfound material name 'red'",
         "getIndex"},
        {"duplicateObject",
         {material("white")},
         {sphere("ball", "white"), sphere("ball", "white")},
         "duplicate object name 'ball'",
         "addName"},
        {"emptyObjectName",
         {material("white")},
         {sphere("", "white")},
         "null object name",
         "addName"},
        {"emptyUnknownObjectName",
         {},
         {object("somethingElse", "")},
         "null object name",
         "addName"}};
    for (const Case& entry : cases) {
        SceneItems items;
        items.materials = entry.materials;
        items.objects = entry.objects;
        const Failure failure = readFailure(sceneDocument(items));
        EXPECT_EQ(entry.message, failure.message) << entry.name;
        // These errors name the scene as the class that threw them, and their messages carry no
        // file or line.
        EXPECT_EQ("lumicorder2::modelling::Scene", failure.className) << entry.name;
        EXPECT_EQ(entry.methodName, failure.methodName) << entry.name;
    }
}

TEST(Scene, MaterialDefinedAfterTheObjectIsUnfound) {
    // Materials come before objects in the file, so a later material is one of a later
    // reading: the name tables start empty each time.
    Scene scene;
    SceneItems first;
    first.materials = {material("white")};
    first.objects = {sphere("ball", "white")};
    // This reading succeeds and puts 'white' into the table at index 0. Were the table kept, the
    // second reading would find 'white' there, although only 'black' is defined by then.
    readScene(scene, sceneDocument(first));
    SceneItems second;
    second.materials = {material("black")};
    second.objects = {sphere("ball", "white")};
    try {
        readScene(scene, sceneDocument(second));
        // Without this the test would pass silently if the second reading did not throw.
        FAIL() << "no exception";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_STREQ("unfound material name 'white'", exception.getMessage());
        EXPECT_STREQ("getIndex", exception.getMethodName());
    }
}

TEST(Scene, UnknownObjectTypeIsLoggedAndTheFollowingObjectsAreRead) {
    Scene scene;
    SceneItems items;
    items.materials = {material("white")};
    // The unknown type stands between two known ones, so the test sees both that reading goes on
    // and that the later index is not shifted.
    items.objects = {sphere("first", "white"), object("lumicorder2::modelling::ObjectTorus", "odd"),
                     sphere("last", "white")};
    // Has to exist before the reading starts, so that it catches the lines logged on the way.
    const LogCapture log;
    readScene(scene, sceneDocument(items));
    // An assertion and not an expectation, since the checks below use the indices 0 to 2.
    ASSERT_EQ(3, scene.getObjectCount());
    EXPECT_NE(nullptr, scene.getObject(0));
    // The unknown object keeps its place as a null entry. Its name stays registered too, so "odd"
    // still translates to index 1 and "last" remains at index 2.
    EXPECT_EQ(nullptr, scene.getObject(1));
    EXPECT_NE(nullptr, scene.getObject(2));
    EXPECT_EQ(1, scene.getObjectIndex("odd"));
    EXPECT_EQ("last", scene.getObjectName(2));
    EXPECT_EQ(scene.getObject(2), scene.getRootId().getObject());
    // Builds the line logged for a read mesh. It contains the address of the object, so it can
    // only be put together after the reading, with the pointer the scene now returns.
    const auto readinLine = [&scene](int index, const char* name) {
        std::ostringstream line;
        line.imbue(std::locale::classic());
        line << "readin " << static_cast<const void*>(scene.getObject(index))
             << " lumicorder2::modelling::ObjectMeshSphere '" << name << "'  parts 1";
        return line.str();
    };
    // The log follows the file order, with one line for each object; the unknown one gives its
    // notice in place of a "readin" line.
    const std::vector<std::string> expected = {
        readinLine(0, "first"), "---  unknown object type in deserialize stream - ignored",
        readinLine(2, "last")};
    EXPECT_EQ(expected, log.getTexts());
}

TEST(Scene, UnknownObjectTypeWithItemsFailsAtTheElementEnd) {
    SceneItems items;
    // The reader does not know the items of an unknown type and expects the element to close right
    // after the name. The size item stands there instead, so this document fails where the bare
    // element of the previous test is accepted.
    items.objects = {object("Teapot", "pot", floatItem("size", "1"))};
    const Failure failure = readFailure(sceneDocument(items));
    EXPECT_EQ("xml structure doesnt match class: expected closing tag\n(file: scene.xml, line: 3)",
              failure.message);
    EXPECT_EQ("readTagClose", failure.methodName);
}

TEST(Scene, RootIsTheLastObjectAndMeshesDoNotMove) {
    Scene scene;
    SceneItems items;
    items.materials = {material("white")};
    items.objects = {sphere("a", "white"), sphere("b", "white")};
    readScene(scene, sceneDocument(items));
    const ObjectRenderableId root = scene.getRootId();
    // With two objects the root is the one at index 1, the last in the file.
    EXPECT_EQ(scene.getObject(1), root.getObject());
    EXPECT_EQ(0, root.getPathLength());
    EXPECT_EQ(0, root.getPartIndex());
    // Plain meshes have no motion, so setting a time changes nothing.
    EXPECT_FALSE(scene.setTime(0.5f));
}

TEST(Scene, EveryTypeOfTheCreationTableIsMadeAndTheRootMoves) {
    Scene scene;
    SceneItems items;
    items.materials = {material("white")};
    // Instances refer to objects by name, and the names used here belong to earlier elements:
    // "group" uses "ball", and "root" uses "group". The moving instance comes last because the
    // last object becomes the root, whose motion is checked at the end.
    items.objects = {
        tetrahedron("mesh", "white"),
        object("lumicorder2::modelling::ObjectMeshBlock", "block",
               vectorItem("dimensions", "1", "2", "3") + intItem("netOrFaces", 1, "boolean") +
                   "<textureCoords type='korvane::graphics::Vector2'>" +
                   intItem("x", 0, "wordsigned") + intItem("y", 0, "wordsigned") +
                   "</textureCoords>" + floatItem("textureScale", "0") +
                   stringItem("materialRef", "white")),
        sphere("ball", "white"),
        object("lumicorder2::modelling::ObjectMeshCylinder", "can",
               floatItem("diameter", "1") + floatItem("height", "2") + floatItem("isCurved", "1") +
                   intItem("resolution", 8) + stringItem("materialRef", "white")),
        object(
            "lumicorder2::modelling::ObjectInstance", "group",
            list("subParts", {"<element type='lumicorder2::modelling::ObjectInstance::SubPart'>" +
                              stringItem("objectRef", "ball") +
                              "<transform type='korvane::graphics::Transplace'>" +
                              vectorItem("rotation", "0", "0", "0") +
                              vectorItem("position", "0", "0", "0") + "</transform></element>"})),
        object("lumicorder2::modelling::ObjectInstanceMoving", "root",
               list("subParts",
                    {"<element type='lumicorder2::modelling::ObjectInstanceMoving::Motion'>" +
                     stringItem("objectRef", "group") + floatItem("startTime", "0") +
                     floatItem("endTime", "1") + vectorItem("startRotation", "0", "0", "0") +
                     vectorItem("startPosition", "0", "0", "0") +
                     vectorItem("endRotation", "0", "0", "0") +
                     vectorItem("endPosition", "5", "0", "0") + "</element>"}))};
    const LogCapture log;
    readScene(scene, sceneDocument(items));
    // In the same order as the objects above, since both are compared index by index.
    const char* const classNames[] = {
        "lumicorder2::modelling::ObjectMesh",       "lumicorder2::modelling::ObjectMeshBlock",
        "lumicorder2::modelling::ObjectMeshSphere", "lumicorder2::modelling::ObjectMeshCylinder",
        "lumicorder2::modelling::ObjectInstance",   "lumicorder2::modelling::ObjectInstanceMoving"};
    ASSERT_EQ(6, scene.getObjectCount());
    const std::vector<std::string> texts = log.getTexts();
    // Stops the test here if the number of log lines differs, because the loop below indexes them.
    ASSERT_EQ(6u, texts.size());
    for (int index = 0; index < 6; ++index) {
        ASSERT_NE(nullptr, scene.getObject(index)) << index;
        EXPECT_STREQ(classNames[index], scene.getObject(index)->getClassName());
        const std::string& text = texts[static_cast<std::size_t>(index)];
        EXPECT_EQ(0u, text.find("readin ")) << text;
        // The space before the class name and the quote after it make the match exact; otherwise
        // ObjectMesh would also be found in the line of an ObjectMeshBlock.
        EXPECT_NE(std::string::npos, text.find(std::string(" ") + classNames[index] + " '" +
                                               scene.getObjectName(index) + "'  parts 1"))
            << text;
    }
    EXPECT_EQ(scene.getObject(5), scene.getRootId().getObject());
    // The root moves its part from x = 0 to x = 5 between the times 0 and 1, so the time 0.5 lies
    // inside the motion and the scene reports a move.
    EXPECT_TRUE(scene.setTime(0.5f));
}

TEST(Scene, MaterialIndexOutOfRangeGivesTheDefaultMaterial) {
    Scene scene;
    SceneItems items;
    items.materials = {material("white"), material("black")};
    readScene(scene, sceneDocument(items));
    // The index -1 lies outside the list, so this is the default material, and its empty name sets
    // it apart from those that were read.
    const Material& defaultMaterial = scene.getMaterial(-1);
    EXPECT_EQ("", defaultMaterial.getName());
    // The scene has two materials, so 2 is the first index past the end.
    for (const int index : {INT_MIN, -1, 2, 3, INT_MAX}) {
        // Compares addresses: it has to be the same default object each time, not just an equal
        // one.
        EXPECT_EQ(&defaultMaterial, &scene.getMaterial(index)) << index;
    }
    EXPECT_EQ("white", scene.getMaterial(0).getName());
    EXPECT_EQ("black", scene.getMaterial(1).getName());
}

TEST(Scene, NamesAndIndicesTranslateBothWays) {
    Scene scene;
    SceneItems items;
    // Listed against alphabetical order, so indices taken from a table sorted by name would come
    // out reversed.
    items.materials = {material("zinc"), material("amber")};
    items.objects = {sphere("ball", "amber"), object("unknownType", "ghost")};
    readScene(scene, sceneDocument(items));
    // Indices follow file order, not name order.
    EXPECT_EQ(0, scene.getMaterialIndex("zinc"));
    EXPECT_EQ(1, scene.getMaterialIndex("amber"));
    EXPECT_EQ("amber", scene.getMaterialName(1));
    // An index out of range gives an empty name, whereas an unknown name, as tested below, ends in
    // an exception.
    EXPECT_EQ("", scene.getMaterialName(2));
    EXPECT_EQ("", scene.getMaterialName(-1));
    // An object of unknown type exists only as a null entry, yet its name and index can still be
    // looked up.
    EXPECT_EQ(1, scene.getObjectIndex("ghost"));
    EXPECT_EQ("ball", scene.getObjectName(0));
    EXPECT_EQ("", scene.getObjectName(7));

    struct Case {
        const char* name;
        bool isMaterial;
        const char* message;
    };

    // Names are case-sensitive, so "Zinc" is not "zinc". In the last case "zinc" is a material but
    // no object, which shows that the two kinds have separate name tables.
    const Case cases[] = {{"Zinc", true, "unfound material name 'Zinc'"},
                          {"", true, "unfound material name ''"},
                          {"zinc", false, "unfound object name 'zinc'"}};
    for (const Case& entry : cases) {
        try {
            if (entry.isMaterial) {
                scene.getMaterialIndex(entry.name);
            } else {
                scene.getObjectIndex(entry.name);
            }
            // Unlike FAIL, this does not leave the test, so the remaining cases are still tried.
            ADD_FAILURE() << "no exception for " << entry.name;
        } catch (const korvane::utility::Exception& exception) {
            EXPECT_STREQ(entry.message, exception.getMessage());
            EXPECT_STREQ("lumicorder2::modelling::Scene", exception.getClassName());
            EXPECT_STREQ("getIndex", exception.getMethodName());
        }
    }
}

TEST(Scene, MediumGoesToTheDefaultObjectWithTheTransparencyClamped) {
    struct Case {
        const char* transparency;
        const char* refractiveIndex;
        float storedTransparency;
        float storedRefractiveIndex;
    };

    // The transparency is limited to [0, 1] with 1 included, unlike the roughness in Qualities,
    // which stops just below 1. So 1.5 becomes 1 and -0.5 becomes 0, while the refractive index is
    // kept as written, even 0 or -2.
    const Case cases[] = {{"0.5", "1.33", 0.5f, 1.33f},
                          {"1.5", "1", 1.0f, 1.0f},
                          {"1", "0", 1.0f, 0.0f},
                          {"-0.5", "-2", 0.0f, -2.0f}};
    for (const Case& entry : cases) {
        Scene scene;
        SceneItems items;
        items.mediumTransparency = entry.transparency;
        items.mediumRefractiveIndex = entry.refractiveIndex;
        readScene(scene, sceneDocument(items));
        EXPECT_EQ(entry.storedTransparency, scene.getDefaultObject().getMediumTransparency())
            << entry.transparency;
        EXPECT_EQ(entry.storedRefractiveIndex, scene.getDefaultObject().getMediumRefractiveIndex())
            << entry.refractiveIndex;
    }
}

TEST(Scene, TimesAndThresholdAreKept) {
    Scene scene;
    // The threshold is not part of the document, so reading must leave the value set beforehand
    // alone; the two times do come from the document.
    scene.setEmittanceThreshold(10.0f);
    SceneItems items;
    items.timeBegin = "2.5";
    items.timeEnd = "7";
    readScene(scene, sceneDocument(items));
    EXPECT_EQ(10.0f, scene.getEmittanceThreshold());
    EXPECT_EQ(2.5f, scene.getTimeBegin());
    EXPECT_EQ(7.0f, scene.getTimeEnd());
}

TEST(Scene, MaterialsTakeTheImageDirectory) {
    Scene scene;
    // Set before the reading, so that the materials created during it can take it over.
    scene.setImageDirectory("/textures/here/");
    SceneItems items;
    items.materials = {material("a"), material("b")};
    readScene(scene, sceneDocument(items));
    EXPECT_EQ("/textures/here/", scene.getMaterial(0).getImageDirectory());
    EXPECT_EQ("/textures/here/", scene.getMaterial(1).getImageDirectory());
}

TEST(Scene, FolderOfAFileIsAbsoluteWithASeparator) {
    // Relative names are resolved against the working directory, so the expected folders have to
    // be built from it at run time.
    const std::string current = std::filesystem::current_path().string();

    struct Case {
        std::string fileName;
        std::string folder;
    };

    // The last part of the path counts as the file even without an extension, so "/a/b/c" gives
    // "/a/b/". A file directly in the root gives a single "/" and not two.
    const Case cases[] = {{"/r/room.scene.lx.xml", "/r/"},
                          {"/room.scene.lx.xml", "/"},
                          {"/a/b/c", "/a/b/"},
                          {"room.scene.lx.xml", current + "/"},
                          {"sub/room", current + "/sub/"}};
    for (const Case& entry : cases) {
        EXPECT_EQ(entry.folder, Scene::getFolderOf(entry.fileName)) << entry.fileName;
    }
}

TEST(Scene, ReadingAgainReplacesMaterialsObjectsAndNames) {
    Scene scene;
    SceneItems first;
    // The materials are used in reverse order here, and none of the names occurs in the second
    // document, so anything left over from the first reading would show.
    first.materials = {material("a"), material("b")};
    first.objects = {sphere("one", "b"), sphere("two", "a")};
    readScene(scene, sceneDocument(first));
    SceneItems second;
    second.materials = {material("c")};
    second.objects = {sphere("three", "c")};
    readScene(scene, sceneDocument(second));
    EXPECT_EQ(1, scene.getMaterialCount());
    EXPECT_EQ(1, scene.getObjectCount());
    EXPECT_EQ(0, scene.getMaterialIndex("c"));
    EXPECT_EQ(0, scene.getObjectIndex("three"));
    // The old names must be gone from the tables as well, not just the entries from the lists.
    EXPECT_THROW(scene.getMaterialIndex("a"), korvane::utility::Exception);
    EXPECT_THROW(scene.getObjectIndex("one"), korvane::utility::Exception);
}

TEST(Scene, MalformedDocumentsEndInTheWrittenException) {
    // A readable document serves as the base, so each variant derived from it has exactly one
    // defect.
    const std::string good = sceneDocument(SceneItems());
    // Removes the first occurrence of the part. The part has to occur in the document: otherwise
    // find returns npos and erase throws std::out_of_range.
    const auto without = [&good](const std::string& part) {
        std::string document = good;
        document.erase(document.find(part), part.size());
        return document;
    };
    // Exchanges two neighbours by overwriting the stretch that holds both. This works only if b
    // follows a directly, because the replaced length is the sum of the two.
    const auto swapped = [&good](const std::string& a, const std::string& b) {
        std::string document = good;
        const std::size_t first = document.find(a);
        document.replace(first, a.size() + b.size(), b + a);
        return document;
    };
    const std::string mismatch = "xml structure doesnt match class: ";
    const std::string where = "\n(file: scene.xml, line: 3)";

    struct Case {
        const char* name;
        std::string document;
        std::string message;
    };

    // Structure errors name the file and the line. Failures of the stream itself, from an
    // unreadable number or from text that ends too soon, name just the file. The line is 3
    // wherever the two prolog lines are present, and 1 in the case without them.
    const Case cases[] = {
        {"missingTimeEnd", without(floatItem("timeEnd", "1")),
         mismatch + "expected 'timeEnd' tag, but found 'mediumTransparency' tag" + where},
        {"timesSwapped", swapped(floatItem("timeBegin", "0"), floatItem("timeEnd", "1")),
         mismatch + "expected 'timeBegin' tag, but found 'timeEnd' tag" + where},
        {"missingMaterials", without("<materials type='std::deque'></materials>"),
         mismatch + "expected 'materials' tag, but found 'objects' tag" + where},
        {"listsSwapped",
         swapped("<materials type='std::deque'></materials>",
                 "<objects type='std::deque'></objects>"),
         mismatch + "expected 'materials' tag, but found 'objects' tag" + where},
        {"foreignElementInList", sceneDocument(SceneItems{"0", "1", "1", "1", {"<item/>"}, {}}),
         mismatch + "expected 'element' opening tag or 'materials' closing tag, but found " +
             "'item' tag" + where},
        {"emptyObjectElement", sceneDocument(SceneItems{"0", "1", "1", "1", {}, {"<element/>"}}),
         mismatch + "expected opening tag" + where},
        {"wrongRoot", prolog() + "<Options type='x'></Options>",
         mismatch + "expected 'lumicorder2::modelling::Scene' tag, but found 'Options' tag" +
             where},
        {"notANumber", sceneDocument(SceneItems{"soon", "1", "1", "1", {}, {}}),
         "serialization stream failure - iostream object has failbit set\n(file: scene.xml)"},
        {"truncated", good.substr(0, good.size() / 2),
         "serialization stream failure - iostream object has failbit set\n(file: scene.xml)"},
        {"empty", "",
         "serialization stream failure - iostream object has failbit set\n(file: scene.xml)"},
        {"noProlog", "<lumicorder2__modelling__Scene>",
         "xml serialization version not supported\n(file: scene.xml, line: 1)"}};
    for (const Case& entry : cases) {
        EXPECT_EQ(entry.message, readFailure(entry.document).message) << entry.name;
    }
}

TEST(Scene, AbsurdElementCountEndsAtTheEndOfTheStream) {
    // The byte form counts its list elements; a count the stream cannot hold must end in a
    // stream failure after the first element, not in a long loop or a large allocation.
    std::ostringstream bytes;
    {
        // The block ends the life of the writer before its bytes are taken from the stream. The
        // scene's items are written directly, with no document frame around them, because the test
        // calls read and not readDocument.
        korvane::utility::ByteSerializerOut out(bytes);
        korvane::utility::writeItem(out, "timeBegin", 0.0f);
        korvane::utility::writeItem(out, "timeEnd", 1.0f);
        korvane::utility::writeItem(out, "mediumTransparency", 1.0f);
        korvane::utility::writeItem(out, "mediumRefractiveIndex", 1.0f);
        out.writeItemOpen("materials", korvane::utility::sequenceTypeName, nullptr);
        // Announces 2147483647 materials, and nothing follows, so the stream is already at its end
        // when the first one is to be read.
        korvane::utility::writeItem(out, korvane::utility::sequenceCountName, INT_MAX);
    }
    std::istringstream stream(bytes.str());
    korvane::utility::ByteSerializerIn in(stream, "scene.bytes");
    Scene scene;
    // Expects the common base class, since the point is that the reading ends and not which
    // exception ends it.
    EXPECT_THROW(scene.read(in), std::exception);
    // One material may have been added before the failure was noticed, but the count must not have
    // led to more.
    EXPECT_LE(scene.getMaterialCount(), 1);
}

}  // namespace
}  // namespace lumicorder2::modelling
