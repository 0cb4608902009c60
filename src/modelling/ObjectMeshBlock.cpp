/*
 * Turns a block's three dimensions into corner positions and triangles, gives the triangle corners
 * their texture coordinates and hands the lists to ObjectMesh. Reading ends in setNet() or
 * setFaces(), which store the members first and then call build(), because build() takes the
 * dimensions, net origin and scale from those members. The order in which generate() emits
 * triangles is a shared contract: the face corners and the net table are both looked up by
 * triangle number. An exception on this path clears the object and is passed on.
 */
#include "modelling/ObjectMeshBlock.hpp"

#include "utility/SerializerItems.hpp"

#include <cmath>

namespace lumicorder2::modelling {

using korvane::graphics::Vector3f;

// Rows follow the triangle order of generate(), and the three entries of a row follow that
// triangle's corner order, so a change to one side must be matched on the other.
const std::array<std::array<int, 3>, 12> ObjectMeshBlock::netCodes = {{{10, 11, 8},
                                                                       {11, 8, 9},
                                                                       {0, 1, 2},
                                                                       {1, 2, 3},
                                                                       {18, 19, 16},
                                                                       {19, 16, 17},
                                                                       {23, 22, 21},
                                                                       {22, 21, 20},
                                                                       {12, 14, 13},
                                                                       {14, 13, 15},
                                                                       {6, 4, 7},
                                                                       {4, 7, 5}}};

// An entry packs four two-bit counts that netCoordinate() takes apart. The topmost is shifted down
// without a mask, so entries must stay within 0..255.
const std::array<int, 24> ObjectMeshBlock::netBytes = {
    0x10, 0x50, 0x11, 0x51, 0x11, 0x51, 0x15, 0x55, 0x15, 0x55, 0x16, 0x56,
    0x16, 0x56, 0x1A, 0x5A, 0x01, 0x11, 0x05, 0x15, 0x51, 0x61, 0x55, 0x65};

namespace {

/// Turns the three index bits left by one: bit 2 comes round to bit 0.
constexpr int rotate(int h) noexcept {
    // For example 6 (110) becomes (12 & 7) | 1 = 5 (101).
    return ((2 * h) & 7) | ((h >> 2) & 1);
}

constexpr int rotateTimes(int h, int times) noexcept {
    for (int step = 0; step < times; ++step) {
        h = rotate(h);
    }
    return h;
}

/// Clamped to 0..32767 (not-a-number to 0) and rounded to the nearest, ties to even.
short netComponent(float value) noexcept {
    // Written as a negated comparison so that not-a-number, for which value > 0 is false, ends
    // here too.
    if (!(value > 0.0f)) {
        return 0;
    }
    // The limit is applied before the cast because converting a float outside the range of short
    // is undefined.
    if (value > ObjectMeshBlock::netCoordinateMaximum) {
        value = ObjectMeshBlock::netCoordinateMaximum;
    }
    // nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
    return static_cast<short>(std::nearbyint(value));
}

short nonNegative(short value) noexcept {
    return value < 0 ? static_cast<short>(0) : value;
}

/// A `Vector2<short>` item with sub-items "x" and "y"; an empty item keeps the value.
void readTextureCoordinate(korvane::utility::SerializerIn& in, const char* name,
                           ObjectMeshBlock::TextureCoordinate& coordinate) {
    if (!in.readTagOpen(name)) {
        return;
    }
    short x = coordinate.getX();
    short y = coordinate.getY();
    korvane::utility::readItem(in, "x", x);
    korvane::utility::readItem(in, "y", y);
    in.readTagClose(name);
    // Assigned only after the closing tag has been read, so an exception part-way leaves the
    // caller's coordinate as it was.
    coordinate = ObjectMeshBlock::TextureCoordinate(x, y);
}

}  // namespace

ObjectMeshBlock::ObjectMeshBlock(Scene* scene) : ObjectMesh(scene) {}

ObjectMeshBlock::~ObjectMeshBlock() = default;

void ObjectMeshBlock::generate(const Vector3f& dimensions, std::vector<Vector3f>& positions,
                               std::vector<TriangleImplicit>& triangles) {
    positions.clear();
    triangles.clear();
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of the index selects x, bit 1 y and bit 2 z, so vertex 5 (101) sits at (x, 0, z).
        positions.emplace_back(static_cast<float>(i & 1) * dimensions.getX(),
                               static_cast<float>((i >> 1) & 1) * dimensions.getY(),
                               static_cast<float>((i >> 2) & 1) * dimensions.getZ());
    }
    // Faces come in pairs of triangles; each axis step turns the bits of the corner indices,
    // which maps the two z faces onto the x faces and then onto the y faces.
    for (int a = 0; a < 3; ++a) {
        for (int p = 0; p < 4; ++p) {
            // p = 0..3 gives g = 0, 1, 4, 5. For a = 0 that makes (0, 1, 2) and (1, 2, 3) at z =
            // 0, then (4, 5, 6) and (5, 6, 7) at the far z. For a = 1 the corners 4, 5, 6 turn
            // into 1, 3, 5, which share the x bit and so lie on the far x face.
            const int g = 4 * ((p >> 1) & 1) + (p & 1);
            triangles.emplace_back(rotateTimes(g, a), rotateTimes(g + 1, a), rotateTimes(g + 2, a),
                                   false);
        }
    }
}

void ObjectMeshBlock::applyFaceCoordinates(const FaceCoordinates& faceCoordinates,
                                           std::vector<TriangleImplicit>& triangles) {
    for (std::size_t t = 0; t < triangles.size() && t < 12; ++t) {
        // Triangle 5 starts at 4 * 2 + 1 = 9 and uses 9..11. Triangle 11 starts at 21 and ends at
        // 23, the last element, which is why the loop must stop at 12.
        const std::size_t first = 4 * (t / 2) + (t % 2);
        for (int corner = 0; corner < 3; ++corner) {
            triangles[t].setTextureCoordinate(
                corner, faceCoordinates[first + static_cast<std::size_t>(corner)]);
        }
    }
}

// Works in scaled edges: dimensions (2, 4, 6) with scale 100 give a factor of 50 and edges (100,
// 200, 300). An x dimension of 0 makes the x edge not-a-number and u with it, which netComponent()
// turns into 0.
ObjectMeshBlock::TextureCoordinate ObjectMeshBlock::netCoordinate(int code,
                                                                  const Vector3f& dimensions,
                                                                  TextureCoordinate netOrigin,
                                                                  float textureScale) {
    // The x edge spans textureScale units; the other edges keep their proportion to it.
    const Vector3f edges = dimensions.abs() * (textureScale / std::fabs(dimensions.getX()));
    // A code outside 0..23 falls back to the nearest table end instead of indexing past the array.
    const int b = netBytes[static_cast<std::size_t>(code < 0 ? 0 : (code > 23 ? 23 : code))];
    // u counts x edges in bits 6-7 and y edges in bits 4-5; v counts z edges in bits 2-3 and y
    // edges in bits 0-1.
    const float u =
        static_cast<float>(b >> 6) * edges.getX() + static_cast<float>((b >> 4) & 3) * edges.getY();
    const float v =
        static_cast<float>((b >> 2) & 3) * edges.getZ() + static_cast<float>(b & 3) * edges.getY();
    // The origin is added in float, so a sum beyond 32767 reaches the clamp instead of overflowing
    // a short.
    return TextureCoordinate(netComponent(static_cast<float>(netOrigin.getX()) + u),
                             netComponent(static_cast<float>(netOrigin.getY()) + v));
}

void ObjectMeshBlock::applyNetCoordinates(const Vector3f& dimensions, TextureCoordinate netOrigin,
                                          float textureScale,
                                          std::vector<TriangleImplicit>& triangles) {
    // Returning here leaves the coordinates as generate() made them.
    if (textureScale == 0.0f) {
        return;
    }
    for (std::size_t t = 0; t < triangles.size() && t < netCodes.size(); ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            triangles[t].setTextureCoordinate(
                corner, netCoordinate(netCodes[t][static_cast<std::size_t>(corner)], dimensions,
                                      netOrigin, textureScale));
        }
    }
}

// A non-null pointer selects the face corners, null the net described by the members. The pointer
// is used only during the call and not kept.
void ObjectMeshBlock::build(const FaceCoordinates* faceCoordinates, int materialIndex) {
    std::vector<Vector3f> positions;
    std::vector<TriangleImplicit> triangles;
    generate(dimensions_, positions, triangles);
    if (faceCoordinates != nullptr) {
        applyFaceCoordinates(*faceCoordinates, triangles);
    } else {
        applyNetCoordinates(dimensions_, netOrigin_, textureScale_, triangles);
    }
    ObjectMesh::set(positions, triangles, materialIndex);
}

void ObjectMeshBlock::setFaces(const Vector3f& dimensions, const FaceCoordinates& faceCoordinates,
                               int materialIndex) {
    try {
        dimensions_ = dimensions;
        isNetOrFaces_ = false;
        // Values of an earlier setNet() are reset, so the getters do not report a net that the
        // mesh no longer has.
        netOrigin_ = TextureCoordinate();
        textureScale_ = 0.0f;
        build(&faceCoordinates, materialIndex);
    } catch (...) {
        clear();
        throw;
    }
}

void ObjectMeshBlock::setNet(const Vector3f& dimensions, TextureCoordinate netOrigin,
                             float textureScale, int materialIndex) {
    try {
        dimensions_ = dimensions;
        isNetOrFaces_ = true;
        // With scale 0 no net is laid out, and the origin is stored as given, even if negative.
        if (textureScale != 0.0f) {
            // Coordinates are short, so only the lower end of 0..32767 can be crossed.
            netOrigin =
                TextureCoordinate(nonNegative(netOrigin.getX()), nonNegative(netOrigin.getY()));
            textureScale = std::fabs(textureScale);
        }
        netOrigin_ = netOrigin;
        textureScale_ = textureScale;
        build(nullptr, materialIndex);
    } catch (...) {
        clear();
        throw;
    }
}

void ObjectMeshBlock::clear() {
    dimensions_ = Vector3f::zero;
    isNetOrFaces_ = false;
    netOrigin_ = TextureCoordinate();
    textureScale_ = 0.0f;
    ObjectMesh::clear();
}

void ObjectMeshBlock::read(korvane::utility::SerializerIn& in) {
    try {
        Vector3f dimensions;
        bool isNet = false;
        korvane::utility::readItem(in, "dimensions", dimensions);
        korvane::utility::readItem(in, "netOrFaces", isNet);
        // The flag decides which items follow, so it has to be read before them.
        if (isNet) {
            TextureCoordinate origin;
            float scale = 0.0f;
            readTextureCoordinate(in, "textureCoords", origin);
            korvane::utility::readItem(in, "textureScale", scale);
            readMaterialRef(in);
            setNet(dimensions, origin, scale, getMaterialIndex());
        } else {
            FaceCoordinates faces{};
            for (TextureCoordinate& face : faces) {
                // The 24 items share one name and are told apart by their order alone; one whose
                // tag does not open leaves its corner at (0, 0).
                readTextureCoordinate(in, "textureCoords", face);
                // Texture coordinates read from a file are never negative.
                face = TextureCoordinate(nonNegative(face.getX()), nonNegative(face.getY()));
            }
            readMaterialRef(in);
            setFaces(dimensions, faces, getMaterialIndex());
        }
    } catch (...) {
        // Covers failures while reading items; a failure inside setNet() or setFaces() has already
        // cleared the object, and clearing again changes nothing.
        clear();
        throw;
    }
}

}  // namespace lumicorder2::modelling
