"""The Blender export round trip: Blender builds a scene and exports it with the add-on, the
renderer renders a few frames of it, and the picture must show what the scene holds.

Usage: blender_export_test.py ADDON BUILD_SCRIPT CLI WORK_FOLDER
Exits 77 (skipped) with a message when Blender is not installed."""

import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

SKIPPED = 77


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG, not interlaced."""
    with open(path, "rb") as stream:
        data = stream.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    offset = 8
    idat = b""
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG form"
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def mean(rows, x0, x1, y0, y1):
    pixels = [rows[y][x] for y in range(y0, y1) for x in range(x0, x1)]
    return [sum(p[c] for p in pixels) / len(pixels) for c in range(3)]


def main():
    addon, build_script, cli, work = sys.argv[1:5]
    blender = shutil.which("blender")
    if blender is None:
        print("skipped: Blender is not installed (scripts/install-deps installs it)")
        return SKIPPED
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    stem = os.path.join(work, "exported")
    subprocess.run([blender, "-b", "--factory-startup", "--python", build_script, "--", addon,
                    stem], check=True, timeout=120, stdout=subprocess.DEVNULL)

    # The options: the render size, and the lens of a 50 mm f/8 camera focused at 6.
    options = ElementTree.parse(stem + ".options.lx.xml").getroot()
    projection = options.find("immutableOptions/projection")
    assert int(options.find("immutableOptions/imageWidth").text) == 96
    assert int(options.find("immutableOptions/imageHeight").text) == 64
    assert abs(float(projection.find("lensDiameter").text) - 0.05 / 8.0) < 1e-6
    assert abs(float(projection.find("focalLength").text) - 6.0) < 1e-4
    # The scene: five large meshes (the text once) with their companion files, the glass a
    # Fresnel dielectric.
    scene = ElementTree.parse(stem + ".scene.lx.xml").getroot()
    materials = {m.find("name").text: m.find("baseQualities") for m in scene.find("materials")}
    assert sorted(materials) == ["floor", "glass", "light", "red"], sorted(materials)
    glass = materials["glass"]
    assert glass.find("fresnel").text == "1"
    assert abs(float(glass.find("refractiveIndex").text) - 1.5) < 1e-6
    assert float(glass.find("transparency").text) == 1.0
    assert float(materials["light"].find("emitted/Y").text) > 0.0
    meshes = [e for e in scene.find("objects")
              if e.find("objectType").text == "lumicorder2::modelling::ObjectMeshLarge"]
    assert len(meshes) == 5, len(meshes)
    for mesh in meshes:
        assert os.path.exists(os.path.join(work, mesh.find("companionFile").text))

    subprocess.run([cli, "render", stem, "--frames", "6", "--output", stem + ".srgb.png"],
                   check=True, timeout=120, stdout=subprocess.DEVNULL)
    width, height, rows = read_png(stem + ".srgb.png")
    assert (width, height) == (96, 64), (width, height)
    # The lit floor fills the lower middle; the red cube stands left of the centre, redder
    # than it is green.
    floor = mean(rows, 40, 56, 54, 62)
    cube = mean(rows, 15, 35, 25, 40)
    assert sum(floor) / 3 > 40, floor
    assert cube[0] > 1.3 * cube[1], cube
    print("floor", floor, "cube", cube)
    return 0


if __name__ == "__main__":
    sys.exit(main())
