/*
 * Exercises Mesh through its public calls: set and read fill a mesh, and the tests then look at
 * counts, winding, packed positions, the BVH and ray hits. Inputs come from the generated solids
 * in the test namespace or from small XML texts built below. Rejections are caught as Exception
 * and compared by message, class and method name, so rewording one of those strings in Mesh breaks
 * tests here. Several tests also require that a mesh whose filling failed is empty afterwards.
 * Random inputs use fixed seeds, so a failure repeats on the next run.
 */
#include "MeshTestShapes.hpp"
#include "modelling/Intersection.hpp"
#include "modelling/Mesh.hpp"
#include "modelling/ObjectRenderableId.hpp"
#include "modelling/Ray.hpp"
#include "utility/Exception.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::Vector3f;
using korvane::utility::Exception;
using test::Shape;

// The mean of the three unpacked corners. It lies on the triangle itself, so the vector from an
// inner point to it can be compared with the flat normal.
Vector3f centroidOf(const Mesh& mesh, int index) {
    const TriangleExplicit triangle = mesh.getTriangleExplicit(index);
    return (triangle.getPosition(0) + triangle.getPosition(1) + triangle.getPosition(2)) *
           (1.0f / 3.0f);
}

/// Every triangle's (B − A) × (C − B) points away from the given inner point.
bool isWoundOutward(const Mesh& mesh, const Vector3f& inside) {
    // An empty mesh passes, so callers that could end up with no triangles need a count check of
    // their own.
    for (int i = 0; i < mesh.getTriangleCount(); ++i) {
        const Vector3f normal = mesh.getTriangleExplicit(i).getFlatNormal();
        // Written as a negated comparison so that a NaN or a zero normal also counts as a failure;
        // testing for <= 0 would let NaN through. The test fits solids whose faces can all be seen
        // from the inner point.
        if (!(normal.dot(centroidOf(mesh, i) - inside) > 0.0f)) {
            return false;
        }
    }
    return true;
}

// Two triangles over the same three vertices with opposite winding. Edges 01, 12 and 20 each get
// exactly two triangles, so the sheet counts as closed although it encloses no volume.
Shape twoSidedTriangle() {
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}}};
}

// Each of the three edges belongs to one triangle only, the smallest surface with a border.
Shape singleTriangle() {
    return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
}

// Keeps 10 of the cube's 12 triangles. The last two form the face x = 1, so its four rim edges are
// left with one triangle each, while all eight vertices stay in use.
Shape openCube() {
    Shape shape = test::cube();
    shape.triangles.resize(10);
    return shape;
}

// The second solid moves 3 along x, well clear of the first, and shares no vertex with it. Each
// part is closed by itself; only the pair is refused.
Shape twoTetrahedra() {
    Shape second = test::tetrahedron();
    for (Vector3f& position : second.positions) {
        position += Vector3f(3, 0, 0);
    }
    return test::combined(test::tetrahedron(), second);
}

/// Three triangles on the edge (0, 1), with counts that pass the first check.
Shape finWithThirdTriangle() {
    // The tetrahedron already has two triangles on edge (0, 1), and (0, 1, 4) adds the third. With
    // (1, 4, 5) the shape has 6 vertices and 6 triangles, and edges (0, 4), (4, 5) and (1, 5) have
    // one triangle each.
    Shape shape = test::tetrahedron();
    shape.positions.push_back({0.5f, -1, 0});
    shape.positions.push_back({0.5f, -1, 1});
    shape.triangles.emplace_back(0, 1, 4);
    shape.triangles.emplace_back(1, 4, 5);
    return shape;
}

// Runs each shape through set and expects either a full triangle count or the exact exception and
// an empty mesh.
TEST(Mesh, ValidityOfClosedAndOpenSurfaces) {
    struct Case {
        const char* name;
        Shape shape;
        bool isValid;
    };

    // Counting edges as 3F/2, the two tetrahedra give V − E + F = 8 − 12 + 8 = 4. The torus (48
    // vertices, 96 triangles) with the sphere (20 and 36) gives 68 − 198 + 132 = 2, the same as
    // one sphere, and that pair is accepted although it is disconnected too.
    const Case cases[] = {
        {"tetrahedron", test::tetrahedron(), true},
        {"twoSidedTriangle", twoSidedTriangle(), true},
        {"singleTriangle", singleTriangle(), false},
        {"openCube", openCube(), false},
        {"twoTetrahedra", twoTetrahedra(), false},
        {"thirdTriangleOnEdge", finWithThirdTriangle(), false},
        {"torusAndSphere",
         test::combined(test::torus(8, 6), test::uvSphere(3, 6, 0, 0.3f, {4, 0, 0})), true}};
    for (const Case& entry : cases) {
        Mesh mesh;
        if (entry.isValid) {
            EXPECT_NO_THROW(mesh.set(entry.shape.positions, entry.shape.triangles)) << entry.name;
            EXPECT_EQ(static_cast<int>(entry.shape.triangles.size()), mesh.getTriangleCount())
                << entry.name;
            continue;
        }
        // A mesh that held something before is left empty.
        mesh.set(test::tetrahedron().positions, test::tetrahedron().triangles);
        // The try block is spelled out because the exception's three texts are compared, which
        // EXPECT_THROW cannot do. ADD_FAILURE does not stop the test, so the remaining cases still
        // run.
        try {
            mesh.set(entry.shape.positions, entry.shape.triangles);
            ADD_FAILURE() << entry.name << " was accepted";
        } catch (const Exception& exception) {
            EXPECT_STREQ("invalid polyhedron structure", exception.getMessage()) << entry.name;
            EXPECT_STREQ("lumicorder2::modelling::Mesh", exception.getClassName()) << entry.name;
            EXPECT_STREQ("Mesh::checkValidity", exception.getMethodName()) << entry.name;
        }
        // The tetrahedron set before must be gone: vertices, triangles and BVH are dropped
        // together, so no old part can be used with a new one.
        EXPECT_EQ(0, mesh.getTriangleCount()) << entry.name;
        EXPECT_EQ(0, mesh.getVertexCount()) << entry.name;
        EXPECT_TRUE(mesh.getBvh().isEmpty()) << entry.name;
    }
}

// With all faces wound inward the windings already agree with each other, so this checks the
// choice of the outer side rather than the matching of neighbours.
TEST(Mesh, InwardWoundOctahedronIsTurnedOutward) {
    const Shape shape = test::octahedronInward();
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    EXPECT_TRUE(isWoundOutward(mesh, Vector3f::zero));
    // Every triangle was flipped, which swaps corners 1 and 2.
    for (int i = 0; i < mesh.getTriangleCount(); ++i) {
        const TriangleImplicit& input = shape.triangles[static_cast<std::size_t>(i)];
        EXPECT_EQ(input.getVertexIndex(0), mesh.getTriangle(i).getVertexIndex(0));
        EXPECT_EQ(input.getVertexIndex(2), mesh.getTriangle(i).getVertexIndex(1));
        EXPECT_EQ(input.getVertexIndex(1), mesh.getTriangle(i).getVertexIndex(2));
    }
    // Vertex normals point outward along the axes (quantised to 7 bits: within 0.02).
    for (int i = 0; i < mesh.getVertexCount(); ++i) {
        // The octahedron's vertices have length 1, so the dot product with the position is the
        // cosine between normal and axis, and 1 means exactly outward.
        const Vector3f position = shape.positions[static_cast<std::size_t>(i)];
        EXPECT_NEAR(1.0f, mesh.getVertex(i).getNormal().dot(position), 0.02f) << i;
    }
}

// Flips about half of the triangles at random, then expects set to bring neighbours back into
// agreement and turn the whole surface outward.
TEST(Mesh, MixedWindingsOfLargerSolidsEndOutward) {
    struct Case {
        const char* name;
        Shape shape;
    };

    // Not const, because the loop flips triangles in place. A bump of 0.2 keeps the radius between
    // 0.8 and 1.2, so the bumpy sphere is still star-shaped around its centre.
    Case cases[] = {{"sphere", test::uvSphere(12, 20)},
                    {"bumpySphere", test::uvSphere(20, 30, 0.2f)},
                    {"cube", test::cube()}};
    std::mt19937 random(7);
    for (Case& entry : cases) {
        for (TriangleImplicit& triangle : entry.shape.triangles) {
            if (random() % 2 == 0) {
                triangle.flip();
            }
        }
        Mesh mesh;
        mesh.set(entry.shape.positions, entry.shape.triangles);
        // Each triangle's winding agrees with its neighbours' and the lowest faces point down;
        // for these star-shaped solids that means away from the centre.
        const Vector3f inside = entry.shape.positions.size() == 8 ? Vector3f::half : Vector3f::zero;
        EXPECT_TRUE(isWoundOutward(mesh, inside)) << entry.name;
    }
}

// Orientation spreads across shared edges, so it cannot reach a part that has none in common with
// the starting one.
TEST(Mesh, DisconnectedSurfaceKeepsItsWinding) {
    // The sphere holds the lowest vertex and is oriented; the torus above keeps its input.
    const Shape sphere = test::uvSphere(3, 6, 0, 0.3f, {0, 0, -2});
    Shape torus = test::torus(8, 6);
    // The sphere goes first, so its 36 triangles keep indices 0 to 35 and the torus follows from
    // 36. It reaches down to z = −2.3, far below the torus at about −0.3.
    const Shape shape = test::combined(sphere, torus);
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    for (std::size_t i = 0; i < sphere.triangles.size(); ++i) {
        const Vector3f normal = mesh.getTriangleExplicit(static_cast<int>(i)).getFlatNormal();
        EXPECT_GT(normal.dot(centroidOf(mesh, static_cast<int>(i)) - Vector3f(0, 0, -2)), 0.0f);
    }
    // Compared with the combined shape and not with the torus, whose vertex indices were shifted
    // when the two were joined.
    for (std::size_t i = sphere.triangles.size(); i < shape.triangles.size(); ++i) {
        EXPECT_EQ(shape.triangles[i], mesh.getTriangle(static_cast<int>(i)));
    }
}

// Packs random tetrahedra, unpacks them and compares vertex by vertex, so the order of the
// vertices has to survive as well.
TEST(Mesh, PackedPositionsStayWithinOneStepOfTheExtent) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-50.0f, 80.0f);
    for (int round = 0; round < 20; ++round) {
        Shape shape = test::tetrahedron();
        for (Vector3f& position : shape.positions) {
            // The z range is a hundredth of the others, which shows whether each axis has its own
            // scale. An x extent of 130 allows an error near 0.008, a z extent of 1.3 only about
            // 0.00009 with the slack.
            position = Vector3f(coordinate(random), coordinate(random), coordinate(random) * 0.01f);
        }
        Mesh mesh;
        mesh.set(shape.positions, shape.triangles);
        std::vector<Vector3f> unpacked;
        mesh.getPositions(unpacked);
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(shape.positions.size(), unpacked.size());
        const Vector3f size = mesh.getSize();
        for (std::size_t i = 0; i < unpacked.size(); ++i) {
            // One code step is 1/16382 of the extent; a float ulp of slack for the arithmetic.
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_LE(std::fabs(unpacked[i][axis] - shape.positions[i][axis]),
                          size[axis] / 16382.0f * 1.001f + 1e-5f)
                    << "round " << round << " vertex " << i << " axis " << axis;
            }
        }
    }
}

// The box of this tetrahedron runs from 0 to 1 on each axis, so vertex (1, 0, 0) sits on the box
// limits and must get the extreme codes: +8191 for x, −8191 for y and z.
TEST(Mesh, BoxCornerDecodesToTheLargestCode) {
    const Shape shape = test::tetrahedron();
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    EXPECT_EQ(Vector3f::half, mesh.getCentre());
    EXPECT_EQ(Vector3f::one, mesh.getSize());
    const Vertex& corner = mesh.getVertex(1);  // (1, 0, 0)
    EXPECT_EQ(8191, corner.getPositionCode(0));
    EXPECT_EQ(-8191, corner.getPositionCode(1));
    EXPECT_EQ(-8191, corner.getPositionCode(2));
    // Decoding is centre + code × step × size; with centre 0.5 and size 1 the size drops out of
    // the expected value.
    EXPECT_FLOAT_EQ(0.5f + 8191.0f * Vertex::positionStep,
                    corner.getPosition(mesh.getCentre(), mesh.getSize()).getX());
}

// Reads a tetrahedron with edge length 2 along the axes, so the box has centre 1 and size 2. Only
// the first count carries a type attribute; the other elements are read without one.
TEST(Mesh, ReadsFromAnXmlDocument) {
    const std::string document =
        "<vertexCount type='dwordsigned'>4</vertexCount>\n"
        "<vertex><x>0</x><y>0</y><z>0</z></vertex>\n"
        "<vertex><x>2</x><y>0</y><z>0</z></vertex>\n"
        "<vertex><x>0</x><y>2</y><z>0</z></vertex>\n"
        "<vertex><x>0</x><y>0</y><z>2</z></vertex>\n"
        "<triangleCount>4</triangleCount>\n"
        "<triangle><vertexIndex0>0</vertexIndex0><vertexIndex1>1</vertexIndex1>"
        "<vertexIndex2>2</vertexIndex2><interpolateNormal>1</interpolateNormal>"
        "<tx0>1</tx0><ty0>2</ty0><tx1>3</tx1><ty1>4</ty1><tx2>-5</tx2><ty2>6</ty2></triangle>\n"
        "<triangle><vertexIndex0>-1</vertexIndex0><vertexIndex1>1</vertexIndex1>"
        "<vertexIndex2>3</vertexIndex2><interpolateNormal>0</interpolateNormal>"
        "<tx0>0</tx0><ty0>0</ty0><tx1>0</tx1><ty1>0</ty1><tx2>0</tx2><ty2>0</ty2></triangle>\n"
        "<triangle><vertexIndex0>0</vertexIndex0><vertexIndex1>2</vertexIndex1>"
        "<vertexIndex2>3</vertexIndex2><interpolateNormal>0</interpolateNormal>"
        "<tx0>0</tx0><ty0>0</ty0><tx1>0</tx1><ty1>0</ty1><tx2>0</tx2><ty2>0</ty2></triangle>\n"
        "<triangle><vertexIndex0>1</vertexIndex0><vertexIndex1>2</vertexIndex1>"
        "<vertexIndex2>3</vertexIndex2><interpolateNormal>0</interpolateNormal>"
        "<tx0>0</tx0><ty0>0</ty0><tx1>0</tx1><ty1>0</ty1><tx2>0</tx2><ty2>0</ty2></triangle>\n";
    std::istringstream stream(document);
    korvane::utility::XmlSerializerIn in(stream, "mesh.xml");
    Mesh mesh;
    mesh.read(in);
    ASSERT_EQ(4, mesh.getVertexCount());
    ASSERT_EQ(4, mesh.getTriangleCount());
    EXPECT_EQ(Vector3f::one, mesh.getCentre());
    EXPECT_EQ(Vector3f(2, 2, 2), mesh.getSize());
    // The coordinates of this point add up to 0.9, below the slanted face at x + y + z = 2, so it
    // lies inside the solid.
    EXPECT_TRUE(isWoundOutward(mesh, Vector3f(0.3f, 0.3f, 0.3f)));
    // The negative index became 0; the negative texture coordinate became 0.
    EXPECT_GE(mesh.getTriangle(1).findCorner(0), 0);
    const TriangleImplicit& first = mesh.getTriangle(0);
    EXPECT_TRUE(first.isInterpolateNormal());
    EXPECT_FALSE(mesh.getTriangle(1).isInterpolateNormal());
    // Orienting may swap corners 1 and 2, so corners are looked up by vertex index. Texture
    // coordinates must move with their vertex: vertex 0 keeps (1, 2), and vertex 2 has (−5, 6)
    // read as (0, 6).
    const int corner0 = first.findCorner(0);
    const int corner2 = first.findCorner(2);
    EXPECT_EQ(TriangleImplicit::TextureCoordinate(1, 2), first.getTextureCoordinate(corner0));
    EXPECT_EQ(TriangleImplicit::TextureCoordinate(0, 6), first.getTextureCoordinate(corner2));
}

// Counts are passed as text, separately from the items, so a document can state a count that does
// not match what follows or is out of range.
std::string countsDocument(const std::string& vertexCount, const std::string& vertices,
                           const std::string& triangleCount, const std::string& triangles) {
    return "<vertexCount>" + vertexCount + "</vertexCount>" + vertices + "<triangleCount>" +
           triangleCount + "</triangleCount>" + triangles;
}

// Vertex i lies at (i, i², 1) on a parabola, so no three of them are in line: 0, 1 and 2 give (0,
// 0), (1, 1) and (2, 4).
std::string vertexItems(int count) {
    std::string items;
    for (int i = 0; i < count; ++i) {
        items += "<vertex><x>" + std::to_string(i) + "</x><y>" + std::to_string(i * i) +
                 "</y><z>1</z></vertex>";
    }
    return items;
}

std::string triangleItem(int a, int b, int c) {
    return "<triangle><vertexIndex0>" + std::to_string(a) + "</vertexIndex0><vertexIndex1>" +
           std::to_string(b) + "</vertexIndex1><vertexIndex2>" + std::to_string(c) +
           "</vertexIndex2><interpolateNormal>0</interpolateNormal><tx0>0</tx0><ty0>0</ty0>"
           "<tx1>0</tx1><ty1>0</ty1><tx2>0</tx2><ty2>0</ty2></triangle>";
}

// Each document breaks one rule, and the expected method name tells whether reading itself or the
// later structure check refused it.
TEST(Mesh, ReadingRefusesBadCountsAndIndices) {
    struct Case {
        const char* name;
        std::string document;
        const char* message;
        const char* method;
    };

    // 32768 is one above the largest accepted vertex count, and 2000000000 still fits a 32-bit
    // int, so it reaches the count check as a number. Several documents hold fewer items than they
    // announce: the bad count or first triangle must be refused before the missing ones are read.
    // With three vertices, index 3 is the first invalid one, and −3 is read as 0, which then
    // collides with the 0 beside it.
    const Case cases[] = {
        {"vertexCount32768", countsDocument("32768", "", "0", ""), "invalid number of vertexs",
         "Mesh::operator>>SerializerIn"},
        {"vertexCountNegative", countsDocument("-1", "", "0", ""), "invalid number of vertexs",
         "Mesh::operator>>SerializerIn"},
        {"triangleCountNegative", countsDocument("3", vertexItems(3), "-4", ""),
         "invalid number of triangles", "Mesh::operator>>SerializerIn"},
        {"triangleCountAbsurd", countsDocument("3", vertexItems(3), "2000000000", ""),
         "invalid number of triangles", "Mesh::operator>>SerializerIn"},
        {"indexOutOfRange", countsDocument("3", vertexItems(3), "2", triangleItem(0, 1, 3)),
         "triangle index out of range", "Mesh::operator>>SerializerIn"},
        {"sameIndex", countsDocument("3", vertexItems(3), "2", triangleItem(0, 0, 1)),
         "triangle vertexs have same index", "Mesh::operator>>SerializerIn"},
        {"negativeIndexBecomesSame",
         countsDocument("3", vertexItems(3), "2", triangleItem(-3, 0, 1)),
         "triangle vertexs have same index", "Mesh::operator>>SerializerIn"},
        {"singleTriangle", countsDocument("3", vertexItems(3), "1", triangleItem(0, 1, 2)),
         "invalid polyhedron structure", "Mesh::checkValidity"},
    };
    for (const Case& entry : cases) {
        std::istringstream stream(entry.document);
        korvane::utility::XmlSerializerIn in(stream, "mesh.xml");
        Mesh mesh;
        try {
            mesh.read(in);
            ADD_FAILURE() << entry.name << " was accepted";
        } catch (const Exception& exception) {
            EXPECT_STREQ(entry.message, exception.getMessage()) << entry.name;
            EXPECT_STREQ("lumicorder2::modelling::Mesh", exception.getClassName()) << entry.name;
            EXPECT_STREQ(entry.method, exception.getMethodName()) << entry.name;
        }
        // In the triangle cases three vertices were read before the failure, so this also covers
        // clearing a partly filled mesh.
        EXPECT_EQ(0, mesh.getVertexCount()) << entry.name;
        EXPECT_EQ(0, mesh.getTriangleCount()) << entry.name;
    }
}

TEST(Mesh, TruncatedDocumentFailsAndLeavesTheMeshEmpty) {
    // Promises far more triangles than the document holds: reading stops at the end.
    std::istringstream stream(countsDocument("3", vertexItems(3), "60000",
                                             triangleItem(0, 1, 2) + triangleItem(0, 2, 1)));
    // The two triangles present would form a valid two-sided sheet by themselves, so the failure
    // cannot come from the structure check on them.
    korvane::utility::XmlSerializerIn in(stream, "mesh.xml");
    Mesh mesh;
    // The reader's own failure (a stream error at the end) propagates.
    EXPECT_ANY_THROW(mesh.read(in));
    EXPECT_EQ(0, mesh.getTriangleCount());
}

TEST(Mesh, LargestVertexCountIsAccepted) {
    // 5 rings of 6553 vertices and two poles: 32767 vertices, 65530 triangles.
    const Shape shape = test::uvSphere(5, 6553);
    ASSERT_EQ(32767u, shape.positions.size());
    Mesh mesh;
    mesh.set(shape.positions, shape.triangles);
    EXPECT_EQ(32767, mesh.getVertexCount());
    EXPECT_EQ(65530, mesh.getTriangleCount());
    // A sphere this finely divided also puts load on the BVH build, whose depth has to stay below
    // the builder's limit.
    EXPECT_LT(mesh.getBvh().getBvh().getDepth(), acceleration::BvhBuilder::depthLimit);

    // One extra vertex, used by no triangle, brings the count to 32768. The same mesh object is
    // reused, so the refusal also has to clear the large mesh it held.
    Shape tooMany = shape;
    tooMany.positions.push_back(Vector3f::zero);
    try {
        mesh.set(tooMany.positions, tooMany.triangles);
        ADD_FAILURE() << "32768 vertices were accepted";
    } catch (const Exception& exception) {
        EXPECT_STREQ("invalid number of vertexs", exception.getMessage());
    }
    EXPECT_EQ(0, mesh.getVertexCount());
}

TEST(Mesh, NonFinitePositionsDoNotBreakTheBuild) {
    Shape shape = test::tetrahedron();
    // NaN and infinity cover non-finite input. −3.0e38 is finite and close to the float limit of
    // about 3.4e38, but products of such values overflow.
    const float values[] = {NAN, INFINITY, -3.0e38f};
    for (float value : values) {
        shape.positions[3] = Vector3f(value, 3.0e38f, value);
        Mesh mesh;
        try {
            mesh.set(shape.positions, shape.triangles);
        } catch (const Exception&) {
            // Refusing is as good as building; crashing is not.
        }
        Intersection intersection;
        float distance = 0.0f;
        const Ray ray(Vector3f(0.2f, 0.2f, -1.0f), korvane::graphics::UnitVector3f::zAxis);
        // No particular hit is expected, only that the linear search and the BVH search agree.
        // Both calls are handed the same intersection and distance objects, so just the return
        // values are compared.
        EXPECT_EQ(mesh.intersectLinear(ObjectRenderableId(), ray, intersection, distance),
                  mesh.intersect(ObjectRenderableId(), ray, intersection, distance));
    }
}

}  // namespace
}  // namespace lumicorder2::modelling
