#!/usr/bin/env python3
"""Writes the showcase render: showcase.scene.lx.xml, showcase.options.lx.xml and the texture
showcase-checker.png, all into the folder of this script.

The scene uses every object type and every material feature of the renderer: a room of blocks
(the floor carries a checker texture through a block's texture net, a wall uses a block's
per-face texture coordinates), a glass sphere that refracts, a brushed-gold cylinder with
anisotropic glossy reflection along its axis, a pyramid given as an explicit triangle mesh, a
textured cube, a glossy ball that moves during the shot (motion blur), instances nested two
deep, a ceiling light, and a camera whose lens has depth of field, focused on the glass sphere.

Run it again after changing it; the files it writes are the ones kept in the repository.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTURE = "showcase-checker.png"

# ---- the texture: a checker of 8-pixel squares, 104 x 200 pixels, sRGB --------------------

TEXTURE_WIDTH, TEXTURE_HEIGHT, CHECK = 104, 200, 8
LIGHT_SQUARE = (226, 214, 188)
DARK_SQUARE = (150, 62, 40)


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def checker_png():
    rows = bytearray()
    for y in range(TEXTURE_HEIGHT):
        rows.append(0)  # filter type: none
        for x in range(TEXTURE_WIDTH):
            rows.extend(LIGHT_SQUARE if (x // CHECK + y // CHECK) % 2 == 0 else DARK_SQUARE)
    header = struct.pack(">IIBBBBB", TEXTURE_WIDTH, TEXTURE_HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"sRGB", b"\x00") +  # perceptual intent: the values are sRGB
            png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + png_chunk(b"IEND", b""))


# ---- colours: linear sRGB reflectances turned into CIE XYZ (D65) ----------------------------

def xyz(r, g, b):
    return (0.4124 * r + 0.3576 * g + 0.1805 * b,
            0.2126 * r + 0.7152 * g + 0.0722 * b,
            0.0193 * r + 0.1192 * g + 0.9505 * b)


def grey(v):
    return xyz(v, v, v)


ZERO = (0.0, 0.0, 0.0)

# ---- XML writing, in the layout the renderer's own writer uses ------------------------------


class Xml:
    def __init__(self):
        self.lines = ["<?xml version='1.0' encoding='UTF-8' standalone='yes'?>",
                      "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' "
                      "'exact class match required'?>", ""]
        self.depth = 0

    def line(self, text):
        self.lines.append("\t" * self.depth + text)

    def comment(self, text):
        self.line("<!-- " + text.replace("--", "-_") + " -->")

    def open(self, name, kind):
        self.line("<%s type='%s'>" % (name, kind))
        self.depth += 1

    def close(self, name):
        self.depth -= 1
        self.line("</%s>" % name)

    def value(self, name, kind, text):
        self.line("<%s type='%s'>%s</%s>" % (name, kind, text, name))

    def float(self, name, number):
        self.value(name, "floatingpointsingle", ("%.6g" % number))

    def int(self, name, number, kind="dwordsigned"):
        self.value(name, kind, "%d" % number)

    def bool(self, name, flag):
        self.value(name, "boolean", "1" if flag else "0")

    def string(self, name, text):
        self.value(name, "std::string", "<![CDATA[%s]]>" % text)

    def vector(self, name, v, kind="korvane::graphics::Vector3f", upper=False):
        self.open(name, kind)
        for axis, number in zip("XYZ" if upper else "xyz", v):
            self.float(axis, number)
        self.close(name)

    def colour(self, name, v):
        self.vector(name, v, "korvane::graphics::CieXyz", upper=True)

    def text(self):
        return "\n".join(self.lines) + "\n"


IMAGE_ITEMS = ["colorImageName", "colorSpecImageName", "specDiffImageName", "roughnessXImageName",
               "roughnessYImageName", "transparencyImageName", "emittedImageName",
               "tangentImageName", "normalImageName"]


def material(x, name, note, diffuse, specular=ZERO, roughness=(1, 1), tangent=ZERO,
             transparency=0.0, refractive_index=1.0, emitted=ZERO, color_image="", fresnel=False):
    x.open("element", "lumicorder2::modelling::Material")
    x.comment(note)
    x.string("name", name)
    x.open("baseQualities", "lumicorder2::modelling::Qualities")
    x.vector("tangent", tangent, "korvane::graphics::UnitVector3f")
    x.colour("reflectivityDiffuse", diffuse)
    x.colour("reflectivitySpecular", specular)
    x.float("roughnessX", roughness[0])
    x.float("roughnessY", roughness[1])
    x.float("transparency", transparency)
    x.float("refractiveIndex", refractive_index)
    x.colour("emitted", emitted)
    x.float("emittedRoughness", 1)
    x.string("brdfClassName", "")
    if fresnel:
        # Left out when false: the reader takes a missing item as false.
        x.bool("fresnel", True)
    x.close("baseQualities")
    for item in IMAGE_ITEMS:
        x.string(item, color_image if item == "colorImageName" else "")
    x.close("element")


def object_open(x, kind, name, note=None):
    x.open("element", "lumicorder2::modelling::ObjectInstantiator")
    if note:
        x.comment(note)
    x.string("objectType", "lumicorder2::modelling::" + kind)
    x.string("name", name)


def block(x, name, dimensions, material_name, texture_scale=0.0, note=None, faces=False):
    object_open(x, "ObjectMeshBlock", name, note)
    x.vector("dimensions", dimensions)
    x.bool("netOrFaces", not faces)
    if faces:
        # one texture coordinate per face corner, four per face
        for _ in range(24):
            x.open("textureCoords", "korvane::graphics::Vector2_short>")
            x.int("x", 0, "wordsigned")
            x.int("y", 0, "wordsigned")
            x.close("textureCoords")
    else:
        x.open("textureCoords", "korvane::graphics::Vector2_short>")
        x.int("x", 0, "wordsigned")
        x.int("y", 0, "wordsigned")
        x.close("textureCoords")
        x.float("textureScale", texture_scale)
    x.string("materialRef", material_name)
    x.close("element")


def sphere(x, name, diameter, resolution, material_name, note=None):
    object_open(x, "ObjectMeshSphere", name, note)
    x.float("diameter", diameter)
    x.int("resolution", resolution)
    x.string("materialRef", material_name)
    x.close("element")


def cylinder(x, name, diameter, height, resolution, material_name, note=None):
    object_open(x, "ObjectMeshCylinder", name, note)
    x.float("diameter", diameter)
    x.float("height", height)
    x.float("isCurved", 1)
    x.int("resolution", resolution)
    x.string("materialRef", material_name)
    x.close("element")


def mesh(x, name, vertices, triangles, material_name, note=None):
    object_open(x, "ObjectMesh", name, note)
    x.int("vertexCount", len(vertices))
    for v in vertices:
        x.vector("vertex", v)
    x.int("triangleCount", len(triangles))
    for corners in triangles:
        x.open("triangle", "lumicorder2::modelling::TriangleImplicit")
        for i, corner in enumerate(corners):
            x.int("vertexIndex%d" % i, corner, "wordsigned")
        x.bool("interpolateNormal", False)
        for item in ("tx0", "ty0", "tx1", "ty1", "tx2", "ty2"):
            x.int(item, 0, "wordsigned")
        x.close("triangle")
    x.string("materialRef", material_name)
    x.close("element")


def instance(x, name, parts, note=None):
    """parts: (object name, rotation in degrees about X, Y, Z, position)."""
    object_open(x, "ObjectInstance", name, note)
    x.open("subParts", "std::deque")
    for part, rotation, position in parts:
        x.open("element", "lumicorder2::modelling::ObjectInstance::SubPart")
        x.string("objectRef", part)
        x.open("transform", "korvane::graphics::Transplace")
        x.vector("rotation", rotation)
        x.vector("position", position)
        x.close("transform")
        x.close("element")
    x.close("subParts")
    x.close("element")


def moving_instance(x, name, motions, note=None):
    """motions: (object name, start time, end time, start rotation, start position,
    end rotation, end position)."""
    object_open(x, "ObjectInstanceMoving", name, note)
    x.open("subParts", "std::deque")
    for part, t0, t1, r0, p0, r1, p1 in motions:
        x.open("element", "lumicorder2::modelling::ObjectInstanceMoving::Motion")
        x.string("objectRef", part)
        x.float("startTime", t0)
        x.float("endTime", t1)
        x.vector("startRotation", r0)
        x.vector("startPosition", p0)
        x.vector("endRotation", r1)
        x.vector("endPosition", p1)
        x.close("element")
    x.close("subParts")
    x.close("element")


# ---- the scene ------------------------------------------------------------------------------

def scene():
    x = Xml()
    x.comment("the geometrical and material description of a renderable subject")
    x.open("lumicorder2__modelling__Scene", "lumicorder2::modelling::Scene")
    x.comment("a room 4 wide (x from -2 to 2), 3 high (y from 0) and 6 deep (z from -2 to 4), "
              "open behind the eye; the shot lasts from time 0 to 1, over which the blue ball "
              "rolls to the right")
    x.float("timeBegin", 0)
    x.float("timeEnd", 1)
    x.float("mediumTransparency", 1)
    x.float("mediumRefractiveIndex", 1)

    x.open("materials", "std::deque")
    material(x, "white", "matt white walls and ceiling", grey(0.72))
    material(x, "lagoon", "matt blue-green wall", xyz(0.10, 0.32, 0.36))
    material(x, "checker", "matt floor and cube: the diffuse colour comes from the texture "
             "image (kept beside the scene file)", grey(0.6), color_image=TEXTURE)
    material(x, "brushedGold", "anisotropic glossy metal: sharp along the tangent (the "
             "cylinder's axis), blurred across it", xyz(0.02, 0.015, 0.005),
             specular=tuple(0.9 * c for c in xyz(1.0, 0.72, 0.30)), roughness=(0.04, 0.3),
             tangent=(0, 1, 0))
    material(x, "glass", "clear glass: refracted with index 1.5, reflected and transmitted by "
             "the Fresnel reflectance", ZERO, specular=grey(0.95), roughness=(0.001, 0.001),
             transparency=0.92, refractive_index=1.5, fresnel=True)
    material(x, "glossyBlue", "blue plastic with an isotropic glossy coat", xyz(0.1, 0.3, 0.75),
             specular=grey(0.12), roughness=(0.12, 0.12))
    material(x, "red", "matt red", xyz(0.55, 0.06, 0.04))
    material(x, "light", "emits 60 cd/m2 (D65 white) from every face", grey(0.78),
             emitted=tuple(60 * c / 1.0 for c in xyz(1, 1, 1)))
    x.close("materials")

    x.open("objects", "std::deque")
    block(x, "floor", (4, 0.1, 6), "checker", texture_scale=64,
          note="the texture net of a block: the x edge spans 64 texture pixels, so the floor "
               "shows 8 x 12 checks")
    block(x, "ceiling", (4, 0.1, 6), "white")
    block(x, "backWall", (4, 3, 0.1), "white")
    block(x, "leftWall", (0.1, 3, 6), "lagoon")
    block(x, "rightWall", (0.1, 3, 6), "white", faces=True,
          note="texture coordinates given face by face (all at the origin: no texture)")
    block(x, "lightPanel", (1.2, 0.02, 1.2), "light")
    sphere(x, "glassSphere", 1.0, 6, "glass",
           note="a sphere of 512 smooth triangles")
    cylinder(x, "goldCylinder", 0.6, 1.2, 64, "brushedGold",
             note="a smooth cylinder of 64 segments, its axis along y")
    mesh(x, "pyramid", [(0, 0, 0), (0.5, 0, 0), (0.5, 0, 0.5), (0, 0, 0.5), (0.25, 0.55, 0.25)],
         [(0, 1, 2), (0, 2, 3), (0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4)], "red",
         note="an explicit triangle mesh: a square pyramid (the renderer turns its triangles "
              "to face outward)")
    block(x, "checkerCube", (0.5, 0.5, 0.5), "checker", texture_scale=32,
          note="each face of the cube shows 4 x 4 checks of the texture net")
    sphere(x, "ball", 0.4, 5, "glossyBlue")
    moving_instance(x, "rollingBall", [
        ("ball", 0, 1, (0, 0, 0), (-0.2, 0.2, 1.5), (0, 0, -90), (0.15, 0.2, 1.5))],
        note="the ball rolls 0.35 to the right during the shot: each frame sees it at another "
             "instant, so the picture shows it blurred along its path")
    instance(x, "stillLife", [
        ("pyramid", (0, 20, 0), (0.45, 0, 0.9)),
        ("checkerCube", (0, -30, 0), (-0.2, 0, 2.9))],
        note="an instance inside the root instance: the pyramid and the cube")
    instance(x, "room", [
        ("floor", (0, 0, 0), (-2, -0.1, -2)),
        ("ceiling", (0, 0, 0), (-2, 3, -2)),
        ("backWall", (0, 0, 0), (-2, 0, 4)),
        ("leftWall", (0, 0, 0), (-2.1, 0, -2)),
        ("rightWall", (0, 0, 0), (2, 0, -2)),
        ("lightPanel", (0, 0, 0), (-0.6, 2.97, 1.0)),
        ("glassSphere", (0, 0, 0), (-0.85, 0.5, 2.0)),
        ("goldCylinder", (0, 0, 0), (1.0, 0, 2.4)),
        ("stillLife", (0, 0, 0), (0, 0, 0)),
        ("rollingBall", (0, 0, 0), (0, 0, 0))],
        note="the root object (the last one): the room with everything in it")
    x.close("objects")
    x.close("lumicorder2__modelling__Scene")
    return x.text()


# ---- the options ----------------------------------------------------------------------------

EYE = (0.0, 1.3, -1.6)
LOOK_AT = (0.0, 0.5, 2.2)
FOCUS = (-0.85, 0.5, 2.0)  # the glass sphere's centre, where the lens focuses


def options():
    look = [t - e for t, e in zip(LOOK_AT, EYE)]
    length = math.sqrt(sum(c * c for c in look))
    look = [c / length for c in look]
    distance = math.sqrt(sum((f - e) ** 2 for f, e in zip(FOCUS, EYE)))
    x = Xml()
    x.comment("all options for controlling a rendering")
    x.open("lumicorder2__control__RenderingOptions", "lumicorder2::control::RenderingOptions")
    x.comment("options that are fixed across different sessions of the same render")
    x.open("immutableOptions", "lumicorder2::control::RenderingOptionsImmutable")
    x.open("projection", "lumicorder2::transport::Projection")
    x.comment("point in space where the eye is")
    x.vector("eyePosition", EYE)
    x.comment("the direction vector along which the eye is looking")
    x.vector("lookDirection", look, "korvane::graphics::UnitVector3f")
    x.comment("the direction that defines upright")
    x.vector("upDirection", (0, 1, 0), "korvane::graphics::UnitVector3f")
    x.comment("width of the screen in scene units")
    x.float("width", 0.5)
    x.comment("distance of the screen from the lens in scene units")
    x.float("screenDistance", 0.5)
    x.comment("diameter of the lens in scene units: wide enough for a visible depth of field")
    x.float("lensDiameter", 0.16)
    x.comment("focal length of the lens in scene units: the distance of the glass sphere")
    x.float("focalLength", distance)
    x.close("projection")
    x.int("imageWidth", 320)
    x.int("imageHeight", 240)
    x.colour("defaultObjectColor", ZERO)
    x.close("immutableOptions")
    x.int("secondsBetweenSaves", 60)
    x.comment("cd/m2")
    x.float("tonemapAdaptationLuminance", 30)
    x.int("emitterPathNumber", 1)
    x.int("photonMapSize", 50000)
    x.comment("watts")
    x.float("lightsourceEmittanceThreshold", 1)
    x.int("emitterPathLengthLimit", 16)
    x.float("emitterPathEndThreshold", 0)
    x.int("eyePathLengthLimit", 16)
    x.float("eyePathEndThreshold", 0)
    x.open("displayCharacteristics", "lumicorder2::imaging::DisplayMeasures")
    x.comment("CIE XYZ")
    x.colour("blackPoint", (2.3775, 2.5, 2.7225))
    x.comment("CIE XYZ")
    x.colour("whitePoint", (80.835, 85, 92.565))
    x.comment("CIE xyz")
    x.vector("chromaticitiesXyzX", (0.64, 0.30, 0.15))
    x.comment("CIE xyz")
    x.vector("chromaticitiesXyzY", (0.33, 0.60, 0.06))
    x.comment("CIE xyz")
    x.vector("chromaticitiesXyzZ", (0.03, 0.10, 0.79))
    x.comment("CIE xyz")
    x.vector("gammaXyz", (2.2, 2.2, 2.2))
    x.close("displayCharacteristics")
    x.bool("isIlluminationLogging", False)
    x.bool("isRasterizerLogging", False)
    x.comment("progressive photon gathers: 2/3 shrinks their radius frame by frame, 1 keeps it")
    x.float("photonRadiusAlpha", 2.0 / 3.0)
    x.comment(
        "1: each frame's sample numbers follow from its number alone, so that shards of the "
        "render can run on many machines; 0: they continue from the frame before"
    )
    x.bool("frameIndexedSampling", True)
    x.comment(
        "eye paths follow this many of the bounces they would end on before they take the "
        "photon maps' estimate, which moves its bias at edges away from what is seen; 0 here: "
        "behind a gather the caustics of the glass would show as bright specks"
    )
    x.int("finalGatherBounces", 0)
    x.close("lumicorder2__control__RenderingOptions")
    return x.text()


def main():
    with open(os.path.join(HERE, TEXTURE), "wb") as f:
        f.write(checker_png())
    with open(os.path.join(HERE, "showcase.scene.lx.xml"), "w", newline="\n") as f:
        f.write(scene())
    with open(os.path.join(HERE, "showcase.options.lx.xml"), "w", newline="\n") as f:
        f.write(options())


if __name__ == "__main__":
    main()
