/*
 * Checks that a block built from three dimensions has the expected vertices, triangles, texture
 * coordinates, bound and outward normals. The static generate and netCoordinate are tested on
 * plain values, while blocks made through setFaces, setNet or a scene document are read back from
 * the finished mesh. Building may flip triangles and quantises positions, so checks on a finished
 * mesh ignore the corner order and allow a tolerance. The corner table below is the expected
 * layout that several tests share.
 */
#include "modelling/ObjectMeshBlock.hpp"
#include "modelling/PrimitiveTestDocument.hpp"
#include "modelling/Scene.hpp"
#include "utility/Exception.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace lumicorder2::modelling {
namespace {

using korvane::graphics::Vector3f;
using test::PrimitiveTestDocument;
using TextureCoordinate = ObjectMeshBlock::TextureCoordinate;

// The twelve triangles as the index-bit turns give them, worked out by hand.
constexpr int blockCorners[12][3] = {{0, 1, 2}, {1, 2, 3}, {4, 5, 6}, {5, 6, 7},
                                     {0, 2, 4}, {2, 4, 6}, {1, 3, 5}, {3, 5, 7},
                                     {0, 4, 1}, {4, 1, 5}, {2, 6, 3}, {6, 3, 7}};

// The index is the object's place in the document's object list, counted from 0. The cast also
// checks that reading created a block for that entry and not another kind of object.
const ObjectMeshBlock& blockOf(const Scene& scene, int index) {
    const auto* block = dynamic_cast<const ObjectMeshBlock*>(scene.getObject(index));
    EXPECT_NE(nullptr, block);
    return *block;
}

/// Whether the mesh triangle uses exactly the expected (vertex, coordinate) pairs: building
/// may flip a triangle, which swaps two corners together with their coordinates.
bool hasCornerPairs(const TriangleImplicit& triangle, const std::array<int, 3>& vertices,
                    const std::array<TextureCoordinate, 3>& coordinates) {
    // Vertex and coordinate must match in the same expected slot, so a flip that moved a vertex
    // without its coordinate is caught. When corners 1 and 2 swap together, each still finds its
    // pair in another slot and the triangle passes.
    for (int corner = 0; corner < 3; ++corner) {
        bool isFound = false;
        for (int expected = 0; expected < 3; ++expected) {
            isFound = isFound || (triangle.getVertexIndex(corner) == vertices[expected] &&
                                  triangle.getTextureCoordinate(corner) == coordinates[expected]);
        }
        if (!isFound) {
            return false;
        }
    }
    return true;
}

TEST(ObjectMeshBlock, VerticesSpanFromTheOriginToTheDimensions) {
    std::vector<Vector3f> positions;
    std::vector<TriangleImplicit> triangles;
    ObjectMeshBlock::generate(Vector3f(1, 2, 3), positions, triangles);
    ASSERT_EQ(8u, positions.size());
    // The bits of a vertex index choose its position: bit 0 takes x, bit 1 takes y and bit 2 takes
    // z. Index 4 has only bit 2 set and gives (0, 0, 3); index 7 has all three and gives the far
    // corner.
    EXPECT_EQ(Vector3f(0, 0, 0), positions[0]);
    EXPECT_EQ(Vector3f(1, 0, 0), positions[1]);
    EXPECT_EQ(Vector3f(0, 2, 0), positions[2]);
    EXPECT_EQ(Vector3f(0, 0, 3), positions[4]);
    EXPECT_EQ(Vector3f(1, 2, 3), positions[7]);
    ASSERT_EQ(12u, triangles.size());
    // The corner order can be compared exactly here because generate returns the triangles before
    // building has had a chance to flip them.
    for (int t = 0; t < 12; ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            EXPECT_EQ(blockCorners[t][corner], triangles[t].getVertexIndex(corner)) << t;
        }
        EXPECT_FALSE(triangles[t].isInterpolateNormal());
    }

    // Built, the unpacked vertex 7 lies within one quantisation step (1/16382 of the extent)
    // of (1, 2, 3), and the bound is the block.
    Scene scene;
    ObjectMeshBlock block(&scene);
    // setFaces builds the mesh at once, so positions and bound can be read straight after it. The
    // empty coordinate list does not matter here, since only the geometry is checked.
    block.setFaces(Vector3f(1, 2, 3), {}, 0);
    std::vector<Vector3f> unpacked;
    block.getMesh().getPositions(unpacked);
    ASSERT_EQ(8u, unpacked.size());
    for (int axis = 0; axis < 3; ++axis) {
        // The dimensions are (1, 2, 3), so axis + 1 is the extent of that axis. Along z the
        // allowed error is 3 / 16382, about 0.00018. The bound is held to the much tighter 1e-6
        // because it must not carry the quantisation error.
        const float extent = static_cast<float>(axis + 1);
        EXPECT_NEAR(extent, unpacked[7][axis], extent / 16382.0f);
        EXPECT_NEAR(0.0f, unpacked[0][axis], extent / 16382.0f);
        EXPECT_NEAR(0.0f, block.getBound().getLower()[axis], 1e-6f);
        EXPECT_NEAR(extent, block.getBound().getExtent()[axis], 1e-6f);
    }
}

TEST(ObjectMeshBlock, NetCodesLayTheFacesOutAsACross) {
    struct Case {
        int code;
        Vector3f dimensions;
        TextureCoordinate origin;
        float scale;
        TextureCoordinate expected;
    };

    // The scale is the texture size of the x side, and the other sides follow in proportion. For
    // {2, 1, 3} at 100 one unit counts 50, so Sy = 50 and Sz = 150, and code 23 gives u = 100 +
    // 2·50 = 200 and v = 150 + 50 = 200. In the clamped row u would reach 32000 + 3000 = 35000,
    // more than a short can hold.
    const Case cases[] = {
        // Sx = 100, Sy = Sz = 50; code 21 is byte 0x61: u = Sx + 2·Sy, v = Sy.
        {21, {2, 1, 1}, {0, 0}, 100.0f, {200, 50}},
        {21, {2, 1, 1}, {10, 20}, 100.0f, {210, 70}},
        // Negative dimensions count by their size.
        {21, {-2, 1, -1}, {0, 0}, 100.0f, {200, 50}},
        // Code 23 is byte 0x65: u = Sx + 2·Sy, v = Sz + Sy.
        {23, {2, 1, 3}, {0, 0}, 100.0f, {200, 200}},
        {0, {2, 1, 1}, {5, 5}, 100.0f, {55, 5}},
        // Halves round to even: 0.5 → 0, 1.5 → 2.
        {0, {1, 1, 1}, {0, 0}, 0.5f, {0, 0}},
        {0, {1, 1, 1}, {0, 0}, 1.5f, {2, 0}},
        {16, {1, 1, 1}, {0, 0}, 1.5f, {0, 2}},
        {16, {1, 1, 1}, {0, 0}, 2.5f, {0, 2}},
        // The sum is clamped to 32767.
        {23, {1, 1, 1}, {32000, 32000}, 1000.0f, {32767, 32767}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected,
                  ObjectMeshBlock::netCoordinate(c.code, c.dimensions, c.origin, c.scale))
            << "code " << c.code << " scale " << c.scale;
    }
}

TEST(ObjectMeshBlock, NetModeReadsOriginAndScaleAndPlacesCorners) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene,
        PrimitiveTestDocument::scene(
            {PrimitiveTestDocument::material("grey")},
            {PrimitiveTestDocument::blockNet("net", {2, 1, 1}, 10, 20, 100.0, "grey"),
             PrimitiveTestDocument::blockNet("negative", {2, 1, 1}, -10, -20, -100.0, "grey"),
             PrimitiveTestDocument::blockNet("unscaled", {2, 1, 1}, -10, 7, 0.0, "grey")}));

    const ObjectMeshBlock& net = blockOf(scene, 0);
    EXPECT_TRUE(net.isNetOrFaces());
    EXPECT_EQ(TextureCoordinate(10, 20), net.getNetOrigin());
    EXPECT_EQ(100.0f, net.getTextureScale());
    // The expected coordinates come from netCoordinate, which has its own test, so this loop
    // checks the placing: each triangle corner must get the code that netCodes lists for it, with
    // the origin and scale read from the document.
    for (int t = 0; t < 12; ++t) {
        std::array<int, 3> vertices;
        std::array<TextureCoordinate, 3> coordinates;
        for (int corner = 0; corner < 3; ++corner) {
            vertices[corner] = blockCorners[t][corner];
            coordinates[corner] = ObjectMeshBlock::netCoordinate(
                ObjectMeshBlock::netCodes[t][corner], {2, 1, 1}, {10, 20}, 100.0f);
        }
        EXPECT_TRUE(hasCornerPairs(net.getMesh().getTriangle(t), vertices, coordinates)) << t;
    }
    // Triangle 6 (vertices 1, 3, 5) has net code 21 at its corner 2, vertex 5.
    EXPECT_TRUE(hasCornerPairs(net.getMesh().getTriangle(6), {1, 3, 5},
                               {ObjectMeshBlock::netCoordinate(23, {2, 1, 1}, {10, 20}, 100.0f),
                                ObjectMeshBlock::netCoordinate(22, {2, 1, 1}, {10, 20}, 100.0f),
                                TextureCoordinate(210, 70)}));

    // A non-zero scale clamps the origin and takes the scale's size.
    const ObjectMeshBlock& negative = blockOf(scene, 1);
    EXPECT_EQ(TextureCoordinate(0, 0), negative.getNetOrigin());
    EXPECT_EQ(100.0f, negative.getTextureScale());

    // Scale 0: the origin is kept as read and every coordinate stays (0, 0).
    const ObjectMeshBlock& unscaled = blockOf(scene, 2);
    EXPECT_EQ(TextureCoordinate(-10, 7), unscaled.getNetOrigin());
    // The origin is not added either: with it, the coordinates would be (-10, 7) instead of (0,
    // 0).
    for (int t = 0; t < 12; ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            EXPECT_EQ(TextureCoordinate(0, 0),
                      unscaled.getMesh().getTriangle(t).getTextureCoordinate(corner));
        }
    }
}

TEST(ObjectMeshBlock, FacesModeGivesEachTriangleItsFaceCorners) {
    Scene scene;
    PrimitiveTestDocument::read(
        scene, PrimitiveTestDocument::scene(
                   {PrimitiveTestDocument::material("grey")},
                   {PrimitiveTestDocument::blockFaces("faces", {1, 1, 1}, "grey")}));
    const ObjectMeshBlock& block = blockOf(scene, 0);
    EXPECT_FALSE(block.isNetOrFaces());
    for (int t = 0; t < 12; ++t) {
        // Each face owns four consecutive coordinates and two triangles. The even triangle takes
        // the first three and the odd one the last three. For t = 7 this is 4·3 + 1 = 13, so its
        // corners use coordinates 13, 14 and 15.
        const int first = 4 * (t / 2) + t % 2;
        std::array<int, 3> vertices;
        std::array<TextureCoordinate, 3> coordinates;
        for (int corner = 0; corner < 3; ++corner) {
            vertices[corner] = blockCorners[t][corner];
            // Entry i of the document's list is expected to be (i, 100 + i), so a wrong index or
            // swapped u and v shows up in the value.
            coordinates[corner] = TextureCoordinate(static_cast<short>(first + corner),
                                                    static_cast<short>(100 + first + corner));
        }
        EXPECT_TRUE(hasCornerPairs(block.getMesh().getTriangle(t), vertices, coordinates)) << t;
    }
}

// The corner table does not wind its triangles alike: {0, 1, 2} and {1, 2, 3} lie on the same face
// but turn in opposite senses. Outward normals therefore depend on building flipping the triangles
// that face inwards.
TEST(ObjectMeshBlock, BlockIsAClosedSolidWithOutwardFlatNormals) {
    Scene scene;
    ObjectMeshBlock block(&scene);
    block.setNet(Vector3f(1, 2, 3), {0, 0}, 10.0f, 0);
    const Mesh& mesh = block.getMesh();
    const Vector3f centre(0.5f, 1.0f, 1.5f);
    for (int t = 0; t < mesh.getTriangleCount(); ++t) {
        const TriangleExplicit triangle = mesh.getTriangleExplicit(t);
        EXPECT_FALSE(triangle.isInterpolateNormal());
        // Any corner will do, because the distance from the centre along the normal is the same
        // over the whole face: 0.5 for the x faces, 1 for y and 1.5 for z. An inward normal would
        // make it negative.
        EXPECT_GT(triangle.getFlatNormal().dot(triangle.getPosition(0) - centre), 0.0f) << t;
    }
}

TEST(ObjectMeshBlock, UnknownMaterialThrowsAndClearsTheBlock) {
    Scene scene;
    try {
        // Only \"grey\" is defined, so looking up \"gold\" has to throw out of read. FAIL is
        // reached only if nothing was thrown.
        PrimitiveTestDocument::read(
            scene, PrimitiveTestDocument::scene(
                       {PrimitiveTestDocument::material("grey")},
                       {PrimitiveTestDocument::blockFaces("faces", {1, 1, 1}, "gold")}));
        FAIL() << "no exception";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_STREQ("unfound material name 'gold'", exception.getMessage());
        EXPECT_STREQ("getIndex", exception.getMethodName());
    }

    ObjectMeshBlock block(&scene);
    // Dimensions, mode, origin, scale and mesh all get values that differ from the cleared state,
    // so the checks after clear cannot pass on leftover defaults. A cleared block reports faces
    // mode, which is the false value.
    block.setNet(Vector3f(1, 2, 3), {4, 5}, 10.0f, 0);
    block.clear();
    EXPECT_EQ(Vector3f::zero, block.getDimensions());
    EXPECT_FALSE(block.isNetOrFaces());
    EXPECT_EQ(TextureCoordinate(0, 0), block.getNetOrigin());
    EXPECT_EQ(0.0f, block.getTextureScale());
    EXPECT_EQ(0, block.getMesh().getTriangleCount());
    EXPECT_EQ(0, block.getMaterialIndex());
}

}  // namespace
}  // namespace lumicorder2::modelling
