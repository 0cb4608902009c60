/*
 * Runs the model importer on small OBJ, PLY and glTF models and checks what it leaves on disk. A
 * test writes its model as text into a folder of its own, imports it under a file stem, then loads
 * the resulting scene and options through the renderer's own reading code and compares meshes,
 * materials, camera and notes. Other tests feed broken models or occupied stems and check the
 * error message and that no further files appear. The helpers build the models in code, so the
 * expected counts follow from their arguments and text.
 */
#include "control/RenderingOptions.hpp"
#include "imaging/ImageCieXyz.hpp"
#include "imaging/ImageConverter.hpp"
#include "imaging/ImageWriter.hpp"
#include "importing/ModelImporter.hpp"
#include "modelling/Material.hpp"
#include "modelling/Mesh.hpp"
#include "modelling/ObjectMesh.hpp"
#include "modelling/ObjectMeshLarge.hpp"
#include "modelling/Scene.hpp"
#include "modelling/TriangleExplicit.hpp"
#include "utility/Exception.hpp"
#include "utility/SerializerItems.hpp"
#include "utility/XmlSerializerIn.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace lumicorder2::importing {
namespace {

using korvane::graphics::Vector3f;

/// A temporary folder of the test's own, removed with everything in it.
class Folder {
public:
    // Two random draws go into the name because create_directories accepts a folder that is
    // already there; a repeated name would let two tests share files and upset their file counts.
    Folder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("lumicorder2-import-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }

    // The error_code overload is used because an exception leaving a destructor would end the
    // whole test program.
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // A copy would hold the same path, and the first of the two to go would delete the folder
    // under the other.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Returns the full path of a name in the folder and writes the file only when text is given.
    // Without text nothing is created or truncated, so the same call serves to name an output
    // stem, to point at a file written earlier, or to give the path of a model that doesn't exist.
    std::string file(const std::string& name, const std::string& text = std::string()) const {
        const std::filesystem::path path = path_ / name;
        if (!text.empty()) {
            std::ofstream stream(path, std::ios::binary);
            stream << text;
        }
        return path.string();
    }

    // Counts the entries directly in the folder. Comparing the count before and after a failed
    // import shows whether it left anything behind.
    int fileCount() const {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(path_),
                                              std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path path_;
};

/// A closed cube of six quads, in OBJ, with a material library.
const char* const cubeObj =
    "mtllib cube.mtl\n"
    "o Cube\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
    "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "usemtl paint\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
// Ke 0 0 0 keeps the paint from emitting, so the import still has to add a light of its own. Ns 98
// makes Ns + 2 a round 100 for the roughness check.
const char* const cubeMtl =
    "newmtl paint\nKd 0.8 0.1 0.1\nKs 0.2 0.2 0.2\nNs 98\n"
    "Ke 0 0 0\n";

/// A closed tetrahedron in ASCII PLY.
const char* const tetrahedronPly =
    "ply\nformat ascii 1.0\nelement vertex 4\n"
    "property float x\nproperty float y\nproperty float z\n"
    "element face 4\nproperty list uchar int vertex_indices\n"
    "end_header\n"
    "0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
    "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";

// Standard base64 for the data URI of the glTF buffer: three bytes become four digits, and a short
// last group is padded with '='. A lone byte 0xFF gives the group 0xFF0000, whose first two digits
// are 63 and 48, hence "/w==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end count as zero bits here; the same two bounds tests below then decide
        // between a digit and '='.
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                    (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

/// A glTF 2 file (buffer embedded) of a tetrahedron with a metal-free material, an emissive
/// factor when asked, and a camera 5 units along +z looking back at the origin. One of the
/// positions can be made not a number.
std::string tetrahedronGltf(bool isNanCoordinate = false) {
    std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (isNanCoordinate) {
        // Index 4 is the y of the second vertex. JSON has no way to write NaN, but the value
        // passes unchanged through the binary buffer, while the min and max written in the JSON
        // stay finite.
        positions[4] = std::numeric_limits<float>::quiet_NaN();
    }
    // Three indices a face, wound counter-clockwise seen from outside: 0, 2, 1 has its normal
    // along -z, away from the fourth vertex. Each edge is used by two faces in opposite
    // directions, which makes the surface closed.
    const std::vector<std::uint16_t> indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    // Positions come first, then indices: 12 × 4 + 12 × 2 = 72 bytes. The buffer views in the JSON
    // state the offsets and lengths 0, 48 and 24 as fixed text, so a change to either array must
    // be carried over there and into the accessor counts.
    std::vector<std::uint8_t> bytes(positions.size() * 4 + indices.size() * 2);
    std::memcpy(bytes.data(), positions.data(), positions.size() * 4);
    std::memcpy(bytes.data() + positions.size() * 4, indices.data(), indices.size() * 2);
    std::ostringstream json;
    // Only the buffer's byte length and its base64 text are computed; everything else is literal.
    // Scene 0 lists both nodes, so the mesh and the camera both belong to the imported scene.
    json
        << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],)"
        << R"("nodes":[{"mesh":0,"name":"tetra"},{"camera":0,"name":"eye","translation":[0,0,5]}],)"
        << R"("cameras":[{"type":"perspective","perspective":{"yfov":0.8,"aspectRatio":2.0,"znear":0.1}}],)"
        << R"("meshes":[{"name":"tetra","primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],)"
        << R"("materials":[{"name":"blue","pbrMetallicRoughness":{"baseColorFactor":[0.2,0.4,0.6,1],)"
        << R"("metallicFactor":0.0,"roughnessFactor":0.5}}],)"
        << R"("buffers":[{"byteLength":)" << bytes.size()
        << R"(,"uri":"data:application/octet-stream;base64,)" << base64(bytes) << R"("}],)"
        << R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},)"
        << R"({"buffer":0,"byteOffset":48,"byteLength":24}],)"
        << R"("accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3",)"
        << R"("min":[0,0,0],"max":[1,1,1]},)"
        << R"({"bufferView":1,"componentType":5123,"count":12,"type":"SCALAR"}]})";
    return json.str();
}

/// A torus of rings × sides quads as OBJ: closed, of genus one.
std::string torusObj(int rings, int sides) {
    std::ostringstream obj;
    for (int r = 0; r < rings; ++r) {
        const double a = 2.0 * M_PI * r / rings;
        for (int s = 0; s < sides; ++s) {
            const double b = 2.0 * M_PI * s / sides;
            // Distance from the y axis: the tube has radius 0.5 around a circle of radius 2, so d
            // runs from 1.5 to 2.5. Vertices are written ring by ring, an order the face indices
            // below depend on.
            const double d = 2.0 + 0.5 * std::cos(b);
            obj << "v " << d * std::cos(a) << ' ' << 0.5 * std::sin(b) << ' ' << d * std::sin(a)
                << '\n';
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            // The remainders join the last ring and side to the first, which closes the surface
            // without duplicate vertices; the + 1 is there because OBJ counts from one. With 12
            // rings of 8 sides, at(11, 7) is 96 and at(12, 8) is 1 again.
            const auto at = [&](int rr, int ss) { return (rr % rings) * sides + (ss % sides) + 1; };
            obj << "f " << at(r, s) << ' ' << at(r + 1, s) << ' ' << at(r + 1, s + 1) << ' '
                << at(r, s + 1) << '\n';
        }
    }
    return obj.str();
}

/// The scene as the renderer reads it.
struct ReadScene {
    modelling::Scene scene;
    control::RenderingOptions options;

    // Takes the same stem that was given to the import and adds the two file endings itself. Scene
    // and options are separate files, and both are read here, so a test that builds this object
    // also checks that the output can be loaded.
    explicit ReadScene(const std::string& stem) {
        std::ifstream sceneStream(stem + ".scene.lx.xml");
        // As the renderer reads it: images and companion files are found beside the scene.
        scene.setImageDirectory(modelling::Scene::getFolderOf(stem + ".scene.lx.xml"));
        scene.readDocument(sceneStream, stem + ".scene.lx.xml");
        std::ifstream optionsStream(stem + ".options.lx.xml");
        korvane::utility::readObject<korvane::utility::XmlSerializerIn>(
            optionsStream, stem + ".options.lx.xml", options);
    }

    /// The mesh objects' triangle counts, in file order.
    std::vector<int> triangleCounts() const {
        std::vector<int> counts;
        for (int i = 0; i < scene.getObjectCount(); ++i) {
            // A large mesh passes this cast as well, so the large case has to be tested first: its
            // triangles are reached through getMeshLarge. Objects that are no mesh, such as the
            // root, give null in both casts and are passed over.
            const auto* mesh = dynamic_cast<const modelling::ObjectMesh*>(scene.getObject(i));
            const auto* large = dynamic_cast<const modelling::ObjectMeshLarge*>(mesh);
            if (large != nullptr) {
                counts.push_back(large->getMeshLarge().getTriangleCount());
            } else if (mesh != nullptr && scene.getObjectName(i) != "importLight") {
                // The light that the import adds is left out by its name, so the counts cover the
                // model's own pieces.
                counts.push_back(mesh->getMesh().getTriangleCount());
            }
        }
        return counts;
    }
};

TEST(ModelImporter, ObjPlyAndGltfBecomeScenesTheRendererReads) {
    Folder folder;
    // cube.obj names this library by its bare file name, so it must lie in the same folder before
    // the import runs.
    folder.file("cube.mtl", cubeMtl);

    struct Case {
        const char* name;
        std::string modelFile;
        std::vector<int> triangles;
        const char* material;
        // Linear RGB the material's diffuse reflectivity came from.
        std::array<float, 3> diffuse;
        bool hasCamera;
    };

    // The model files are written while this array is being initialised. Quads count as two
    // triangles each: 6 × 2 = 12 for the cube and 12 × 8 × 2 = 192 for the torus. A null material
    // skips the colour check.
    const Case cases[] = {
        {"obj", folder.file("cube.obj", cubeObj), {12}, "paint", {0.8f, 0.1f, 0.1f}, false},
        {"ply", folder.file("tetra.ply", tetrahedronPly), {4}, nullptr, {}, false},
        {"gltf",
         folder.file("tetra.gltf", tetrahedronGltf()),
         {4},
         "blue",
         {0.2f, 0.4f, 0.6f},
         true},
        {"torus", folder.file("torus.obj", torusObj(12, 8)), {192}, nullptr, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stem = folder.file(std::string("render-") + c.name);
        const ModelImporter::Report report = ModelImporter::import(c.modelFile, stem);
        // The reported count covers the model's meshes without the added light: one for each of
        // these models.
        EXPECT_EQ(report.meshCount, static_cast<int>(c.triangles.size()));
        EXPECT_EQ(report.hasModelCamera, c.hasCamera);
        const ReadScene read(stem);
        EXPECT_EQ(read.triangleCounts(), c.triangles);
        // The model brings no light, so one is added: the last object before the root.
        EXPECT_EQ(read.scene.getObjectName(read.scene.getObjectCount() - 2), "importLight");
        EXPECT_EQ(read.scene.getObjectName(read.scene.getObjectCount() - 1), "model");
        if (c.material != nullptr) {
            const modelling::Qualities& q =
                read.scene.getMaterial(read.scene.getMaterialIndex(c.material)).getBaseQualities();
            // BT.709 / D65 to XYZ, row Y: the luminance weights.
            const float y =
                0.2126f * c.diffuse[0] + 0.7152f * c.diffuse[1] + 0.0722f * c.diffuse[2];
            // Only Y is compared, which is enough to notice swapped channels or a wrong transfer
            // curve. For the paint, 0.2126 × 0.8 + 0.7152 × 0.1 + 0.0722 × 0.1 = 0.2488; for the
            // blue material it is 0.3719.
            EXPECT_NEAR(q.getReflectivityDiffuse().getY(), y, 1e-3f);
        }
    }

    // OBJ's Phong exponent 98 is a roughness of sqrt(2 / 100); its Ks is the specular colour.
    const ReadScene cube(folder.file("render-obj"));
    const modelling::Qualities& paint =
        cube.scene.getMaterial(cube.scene.getMaterialIndex("paint")).getBaseQualities();
    EXPECT_NEAR(paint.getRoughnessX(), std::sqrt(0.02f), 1e-5f);
    // The three luminance weights add up to 1, so a grey of 0.2 keeps Y = 0.2.
    EXPECT_NEAR(paint.getReflectivitySpecular().getY(), 0.2f, 1e-3f);

    // glTF: the camera at z = 5 looking down -z is, with z mirrored, at z = -5 looking along +z.
    const ReadScene gltf(folder.file("render-gltf"));
    const transport::Projection& projection = gltf.options.getProjection();
    EXPECT_NEAR(projection.getEyePosition().getZ(), -5.0f, 1e-5f);
    EXPECT_NEAR(projection.getLookDirection().getZ(), 1.0f, 1e-5f);
    // Mirroring in z leaves y alone, so up stays up.
    EXPECT_NEAR(projection.getUpDirection().getY(), 1.0f, 1e-5f);
    // A vertical angle of 0.8 at aspect 2: the screen, 0.5 away, is 2 × 0.5 × 2 tan(0.4) wide.
    EXPECT_NEAR(projection.getWidth(), 2.0f * std::tan(0.4f), 1e-5f);
    // 640 / 320 repeats the camera's aspect ratio of 2; the model itself gives no size in pixels.
    EXPECT_EQ(gltf.options.getImageWidth(), 640);
    EXPECT_EQ(gltf.options.getImageHeight(), 320);
    // The roughnessFactor of 0.5 is expected unchanged, not squared.
    EXPECT_NEAR(gltf.scene.getMaterial(gltf.scene.getMaterialIndex("blue"))
                    .getBaseQualities()
                    .getRoughnessX(),
                0.5f, 1e-6f);
}

TEST(ModelImporter, PngTexturesAreNamedFromTheSceneAndCoordinatesScaledToTheirPixels) {
    Folder folder;
    imaging::ImageCieXyz image(4, 2);
    {
        // The inner block closes the stream, so the image is complete on disk before the importer
        // looks at it.
        std::ofstream stream(folder.file("wood.png"), std::ios::binary);
        imaging::writeByIndex(image, imaging::ImageConverter(), 0, stream);
    }
    // Each face uses all four texture corners, so the whole image lies on every side. The width 4
    // and height 2 of the image differ on purpose for the check: a swap of the two axes would give
    // other pixel corners.
    const std::string cube =
        "mtllib cube.mtl\n"
        "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
        "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl wood\n"
        "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\n"
        "f 2/1 3/2 7/3 6/4\nf 3/1 4/2 8/3 7/4\nf 4/1 1/2 5/3 8/4\n";
    folder.file("cube.obj", cube);
    folder.file("cube.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd wood.png\n");
    const std::string stem = folder.file("textured");
    ModelImporter::import(folder.file("cube.obj"), stem);
    const ReadScene read(stem);
    const modelling::Material& wood = read.scene.getMaterial(read.scene.getMaterialIndex("wood"));
    EXPECT_EQ(wood.getImageName(modelling::Material::colorImage), "wood.png");
    // The model's meshes come first in the file, before the light and the root, so object 0 is the
    // cube.
    const auto* mesh = dynamic_cast<const modelling::ObjectMesh*>(read.scene.getObject(0));
    ASSERT_NE(mesh, nullptr);
    // u runs across the 4 pixels, v up the 2 rows: (0, 0) is the bottom left corner (0, 2).
    std::set<std::pair<int, int>> corners;
    // Twelve triangles give 36 corners, and the set reduces them to the distinct ones. A texture
    // coordinate (u, v) should arrive as (4u, 2(1 - v)), so (1, 1) becomes (4, 0).
    for (int t = 0; t < mesh->getMesh().getTriangleCount(); ++t) {
        for (int c = 0; c < 3; ++c) {
            const auto& coordinate = mesh->getMesh().getTriangle(t).getTextureCoordinate(c);
            corners.insert({coordinate.getX(), coordinate.getY()});
        }
    }
    EXPECT_EQ(corners, (std::set<std::pair<int, int>>{{0, 2}, {4, 2}, {4, 0}, {0, 0}}));

    // Without its image file the material keeps its colour and the import says so.
    std::filesystem::remove(folder.file("wood.png"));
    // A new stem is needed, since an import refuses one that already has render files.
    const ModelImporter::Report report =
        ModelImporter::import(folder.file("cube.obj"), folder.file("untextured"));
    // Fatal on purpose: the next check reads notes[0], which must not be touched when the list is
    // empty.
    ASSERT_FALSE(report.notes.empty());
    EXPECT_NE(report.notes[0].find("is missing or not a PNG"), std::string::npos)
        << report.notes[0];
    const ReadScene plain(folder.file("untextured"));
    EXPECT_EQ(plain.scene.getMaterial(plain.scene.getMaterialIndex("wood"))
                  .getImageName(modelling::Material::colorImage),
              "");
}

TEST(ModelImporter, SeparatePiecesBecomeMeshesAndZeroAreaFacesAreDropped) {
    Folder folder;
    // Two tetrahedra in one object, and a triangle with a repeated corner.
    const std::string model = folder.file("two.obj",
                                          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                          "v 5 0 0\nv 6 0 0\nv 5 1 0\nv 5 0 1\n"
                                          "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n"
                                          "f 5 7 6\nf 5 6 8\nf 5 8 7\nf 6 7 8\nf 1 1 2\n");
    // The two tetrahedra share no vertex, so they count as two pieces although the file holds a
    // single object. Of the nine faces, "f 1 1 2" has no area and goes, which leaves 4 + 4 = 8.
    const ModelImporter::Report report = ModelImporter::import(model, folder.file("two"));
    EXPECT_EQ(report.meshCount, 2);
    EXPECT_EQ(report.triangleCount, 8);
    // Joining the notes makes the search independent of their order and of how many others there
    // are.
    std::string notes;
    for (const std::string& note : report.notes) {
        notes += note + "\n";
    }
    EXPECT_NE(notes.find("1 triangles of zero area left out"), std::string::npos) << notes;
    EXPECT_NE(notes.find("split into its 2 separate pieces"), std::string::npos) << notes;
    EXPECT_EQ(ReadScene(folder.file("two")).triangleCounts(), (std::vector<int>{4, 4}));
}

TEST(ModelImporter, MorePiecesThanAnInstanceHoldsAreAllKept) {
    // 600 separate tetrahedra: more than the 256 parts one instance holds.
    Folder folder;
    std::ostringstream obj;
    const int count = 600;
    for (int i = 0; i < count; ++i) {
        // The tetrahedra are one unit wide and two apart, so neighbours never touch and can't be
        // merged into one piece.
        const float x = 2.0f * static_cast<float>(i);
        obj << "v " << x << " 0 0\nv " << x + 1 << " 0 0\nv " << x << " 1 0\nv " << x << " 0 1\n";
    }
    for (int i = 0; i < count; ++i) {
        // OBJ index of the tetrahedron's first vertex, four to each piece: i = 1 starts at 5 and
        // uses 5 to 8.
        const int v = 4 * i + 1;
        obj << "f " << v << ' ' << v + 2 << ' ' << v + 1 << "\nf " << v << ' ' << v + 1 << ' '
            << v + 3 << "\nf " << v << ' ' << v + 3 << ' ' << v + 2 << "\nf " << v + 1 << ' '
            << v + 2 << ' ' << v + 3 << '\n';
    }
    const ModelImporter::Report report =
        ModelImporter::import(folder.file("many.obj", obj.str()), folder.file("many"));
    EXPECT_EQ(report.meshCount, count);
    const ReadScene read(folder.file("many"));
    // The count is taken at the root, through which the scene is reached. Any piece dropped at the
    // limit of 256 would be absent from its 601 parts, even if the report still counted it.
    const modelling::ObjectRenderable* root = read.scene.getRootId().getObject();
    EXPECT_EQ(read.scene.getObjectName(read.scene.getObjectCount() - 1), "model");
    // Every tetrahedron and the added light.
    EXPECT_EQ(root->getPartCount(), count + 1);
}

TEST(ModelImporter, BadModelsGiveClearErrorsAndWriteNothing) {
    Folder folder;

    struct Case {
        const char* name;
        std::string modelFile;
        const char* message;
    };

    // Each input fails in its own way. none.obj gets no text, so it is never created. Cutting the
    // PLY at 60 characters ends it inside the second property line; cutting 20 from the end leaves
    // one whole face and the start of the second, where the header announces four. The glTF stops
    // in its JSON, before the buffer.
    const Case cases[] = {
        {"missingFile", folder.file("none.obj"), "couldnt read model file"},
        {"notAModel", folder.file("text.obj", "this is not a model\n"), "couldnt read model file"},
        {"nanCoordinate", folder.file("nan.gltf", tetrahedronGltf(true)),
         "has a coordinate that is not a finite number"},
        // PLY files cut short, which would hang or abort Assimp's own reader.
        {"plyCutInItsHeader", folder.file("cut.ply", std::string(tetrahedronPly).substr(0, 60)),
         "its PLY header has no end_header line"},
        {"plyCutInItsData",
         folder.file("short.ply",
                     std::string(tetrahedronPly).substr(0, std::strlen(tetrahedronPly) - 20)),
         "the file ends before the PLY data its header announces"},
        {"brokenGltf", folder.file("broken.gltf", tetrahedronGltf().substr(0, 300)),
         "couldnt read model file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken after all the input files exist, so a difference afterwards can come only from
        // this import.
        const int filesBefore = folder.fileCount();
        try {
            ModelImporter::import(c.modelFile, folder.file(std::string("r-") + c.name));
            // Reached only when no exception came; without it a model wrongly accepted would pass
            // unnoticed here.
            ADD_FAILURE() << "imported";
        } catch (const korvane::utility::Exception& exception) {
            EXPECT_NE(std::string(exception.getMessage()).find(c.message), std::string::npos)
                << exception.getMessage();
        }
        EXPECT_EQ(folder.fileCount(), filesBefore);
    }
}

TEST(ModelImporter, LargeOpenAndNonManifoldPiecesBecomeLargeMeshes) {
    Folder folder;

    struct Case {
        const char* name;
        std::string modelFile;
        int triangles;
        bool isClosed;
        const char* note;
    };

    // The quad's two triangles share the diagonal, which leaves its 4 outer edges with one
    // triangle each. In the fin, the edge from 1 to 2 belongs to three faces. The torus has 200 ×
    // 170 = 34000 vertices, just over the limit, and twice as many triangles, but is otherwise a
    // proper closed surface.
    const Case cases[] = {
        {"open", folder.file("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"), 2,
         false, "is open: 4 edges border one triangle only; written as a large mesh, open"},
        {"nonManifold",
         folder.file("fin.obj",
                     "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 0 -1 0\n"
                     "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\nf 1 2 5\n"),
         5, false, "is not manifold: 1 edges join more than two triangles; written as a large"},
        {"tooManyVertices", folder.file("big.obj", torusObj(200, 170)), 68000, true,
         "has 34000 vertices, more than the 32767 a mesh object holds; written as a large mesh, "
         "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stem = folder.file(std::string("r-") + c.name);
        const ModelImporter::Report report = ModelImporter::import(c.modelFile, stem);
        EXPECT_EQ(report.triangleCount, c.triangles);
        std::string notes;
        for (const std::string& note : report.notes) {
            notes += note + "\n";
        }
        EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
        // Fatal, because the lines below index the first entry.
        ASSERT_EQ(report.companionFiles.size(), 1u);
        EXPECT_EQ(report.companionFiles[0], stem + ".mesh1.l2mesh");
        EXPECT_TRUE(std::filesystem::exists(report.companionFiles[0]));

        const ReadScene read(stem);
        EXPECT_EQ(read.triangleCounts(), std::vector<int>{c.triangles});
        const auto* large =
            dynamic_cast<const modelling::ObjectMeshLarge*>(read.scene.getObject(0));
        ASSERT_NE(large, nullptr);
        // The report gives the full path, but the scene stores the bare file name, which is
        // resolved against the folder set before reading. Scene and companion file can thus be
        // moved together.
        EXPECT_EQ(large->getCompanionFile(), "r-" + std::string(c.name) + ".mesh1.l2mesh");
        EXPECT_EQ(large->getMeshLarge().isClosed(), c.isClosed);
        if (std::string(c.name) == "open") {
            // The quad faces +z in the model (counter-clockwise seen from there); mirrored in z
            // it must face -z, or an emitting surface would shine away from what it lights.
            const modelling::MeshLarge& mesh = large->getMeshLarge();
            // The quad lies at z = 0, so mirroring leaves its positions as they are. Only a
            // reversed corner order can turn the normal from +z to -z, and that is what this
            // comparison detects.
            const modelling::MeshLarge::Corners& corners = mesh.getTriangle(0);
            EXPECT_LT(modelling::TriangleExplicit::flatNormal(mesh.getPosition(corners[0]),
                                                              mesh.getPosition(corners[1]),
                                                              mesh.getPosition(corners[2]))
                          .getZ(),
                      -0.99f);
        }
        // Through the model's instance, its first part is a solid exactly when closed.
        const modelling::ObjectRenderable* model =
            read.scene.getObject(read.scene.getObjectCount() - 1);
        // An id is a path that starts at an object and goes down by part numbers; pushing 0 picks
        // the model's first part, here the mesh rather than the light added after it.
        modelling::ObjectRenderableId part(model);
        part.push(0);
        EXPECT_EQ(model->isSolid(part), c.isClosed);
    }

    // A companion file in the way stops the import before anything is written.
    const int filesBefore = folder.fileCount();
    // The stem "again" has no scene or options file, so the companion file's name is the only
    // thing that can stop this import. The model quad.obj is still in the folder from the cases
    // above.
    folder.file("again.mesh1.l2mesh", "kept");
    try {
        ModelImporter::import(folder.file("quad.obj"), folder.file("again"));
        ADD_FAILURE() << "imported";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_NE(std::string(exception.getMessage()).find("again.mesh1.l2mesh exists"),
                  std::string::npos)
            << exception.getMessage();
    }
    // The one extra entry is the file planted here; a scene or options file written before the
    // refusal would raise the count further.
    EXPECT_EQ(folder.fileCount(), filesBefore + 1);
}

TEST(ModelImporter, NeverReplacesTheFilesOfARender) {
    Folder folder;
    const std::string model = folder.file("tetra.ply", tetrahedronPly);
    const std::string stem = folder.file("render");
    // Only the options file is put there, not the scene. One of the two has to be enough to make
    // the stem count as taken.
    folder.file("render.options.lx.xml", "kept");
    try {
        ModelImporter::import(model, stem);
        ADD_FAILURE() << "imported";
    } catch (const korvane::utility::Exception& exception) {
        EXPECT_NE(std::string(exception.getMessage()).find("there is a render at"),
                  std::string::npos);
    }
    // The refusal must come before the first write: otherwise a new scene would end up beside the
    // options of another render.
    EXPECT_FALSE(std::filesystem::exists(stem + ".scene.lx.xml"));
}

}  // namespace
}  // namespace lumicorder2::importing
