"""Blender add-on: exports the current scene as a Lumicorder 2 render.

Writes NAME.scene.lx.xml, NAME.options.lx.xml and one companion file NAME.meshN.l2mesh per
mesh part, where NAME is the chosen path without its ending. Each mesh object (or curve,
surface, text or metaball, as the mesh Blender makes of it), with its
modifiers applied and its world transform, becomes one large-mesh object per material slot it
uses. Principled BSDF materials give the base colour, roughness, specular, emission, index of
refraction and transmission (transmitting materials split reflection and transmission by the
Fresnel reflectance); other materials export as grey. The active camera gives the view, its
depth of field and the render size.

Blender is right-handed with Z up; the renderer's space is left-handed with Y up, so a point
(x, y, z) is written as (x, z, y), and each triangle's corners in reverse order so that its
front (which matters for open surfaces, such as an emitting panel) stays where it was.

From the command line: blender -b FILE.blend --python lumicorder2_export.py -- OUTPUT_STEM
"""

import math
import os
import struct
import sys

import bpy

bl_info = {
    "name": "Lumicorder 2 export",
    "description": "Writes the scene, its options and mesh files for the Lumicorder 2 renderer",
    "blender": (3, 0, 0),
    "category": "Import-Export",
    "location": "File > Export > Lumicorder 2",
}

SCENE_ENDING = ".scene.lx.xml"
OPTIONS_ENDING = ".options.lx.xml"
MESH_MAGIC = b"L2MESHB\n"
MESH_VERSION = 1
# cd/m² of an emission strength of 1, as the model import takes it.
EMISSION_LUMINANCE = 100.0
SCREEN_DISTANCE = 0.5
# Curves, surfaces, text and metaballs appear among the evaluated instances also as the mesh
# Blender makes of them, so taking the meshes alone takes each of them once.
GEOMETRY_TYPES = {"MESH"}
# The most parts one instance holds.
SUB_PART_LIMIT = 256

# Linear Rec. 709 RGB to CIE XYZ (D65 white).
RGB_TO_XYZ = (
    (0.4124, 0.3576, 0.1805),
    (0.2126, 0.7152, 0.0722),
    (0.0193, 0.1192, 0.9505),
)


def to_ours(v):
    """A Blender vector or point as the renderer's (x, z, y)."""
    return (float(v[0]), float(v[2]), float(v[1]))


def xyz_of(rgb, scale=1.0):
    return tuple(scale * sum(row[i] * rgb[i] for i in range(3)) for row in RGB_TO_XYZ)


def number(value):
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


class Xml:
    """The renderer's tagged XML form: typed items, nested with tabs."""

    def __init__(self):
        self.lines = [
            "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>",
            "<?korvane-XmlSerializer version='1.0' 'object serialized to xml' "
            "'exact class match required'?>",
            "",
        ]
        self.depth = 0

    def open(self, name, type_name):
        self.lines.append("\t" * self.depth + "<%s type='%s'>" % (name, type_name))
        self.depth += 1

    def close(self, name):
        self.depth -= 1
        self.lines.append("\t" * self.depth + "</%s>" % name)

    def value(self, name, type_name, text):
        self.lines.append("\t" * self.depth + "<%s type='%s'>%s</%s>" % (name, type_name, text, name))

    def float(self, name, value):
        self.value(name, "floatingpointsingle", number(value))

    def int(self, name, value):
        self.value(name, "dwordsigned", str(int(value)))

    def bool(self, name, value):
        self.value(name, "boolean", "1" if value else "0")

    def string(self, name, value):
        self.value(name, "std::string", "<![CDATA[%s]]>" % value)

    def triple(self, name, type_name, values, axes="xyz"):
        self.open(name, type_name)
        for axis, value in zip(axes, values):
            self.float(axis, value)
        self.close(name)

    def vector(self, name, values):
        self.triple(name, "korvane::graphics::Vector3f", values)

    def unit(self, name, values):
        self.triple(name, "korvane::graphics::UnitVector3f", values)

    def xyz(self, name, values):
        self.triple(name, "korvane::graphics::CieXyz", values, "XYZ")

    def text(self):
        return "\n".join(self.lines) + "\n"


def principled_of(material):
    if material is None or not material.use_nodes:
        return None
    for node in material.node_tree.nodes:
        if node.type == "BSDF_PRINCIPLED":
            return node
    return None


def input_value(node, name, default):
    socket = node.inputs.get(name)
    return default if socket is None else socket.default_value


def material_qualities(material):
    """The renderer's qualities of a Blender material, as a dictionary."""
    node = principled_of(material)
    if node is None:
        colour = (0.6, 0.6, 0.6)
        if material is not None:
            colour = tuple(material.diffuse_color)[:3]
        return {"diffuse": xyz_of(colour), "specular": (0.0, 0.0, 0.0), "roughness": 1.0,
                "transparency": 0.0, "ior": 1.0, "emitted": (0.0, 0.0, 0.0), "fresnel": False}
    base = tuple(input_value(node, "Base Color", (0.8, 0.8, 0.8, 1.0)))[:3]
    metallic = float(input_value(node, "Metallic", 0.0))
    specular = float(input_value(node, "Specular", 0.5))
    roughness = float(input_value(node, "Roughness", 0.5))
    ior = float(input_value(node, "IOR", 1.45))
    transmission = float(input_value(node, "Transmission", 0.0))
    emission = tuple(input_value(node, "Emission", (0.0, 0.0, 0.0, 1.0)))[:3]
    strength = float(input_value(node, "Emission Strength", 1.0))
    dielectric = (1.0 - metallic) * (1.0 - transmission)
    # Blender's specular 0.5 is a normal-incidence reflectance of 4 %; metals reflect their
    # base colour.
    reflectance = 0.08 * specular
    specular_rgb = tuple(metallic * b + (1.0 - metallic) * reflectance for b in base)
    if transmission > 0.0:
        # A Fresnel dielectric: the Fresnel reflectance of the two indices decides between
        # reflection and transmission, so the specular reflectivity is the full one.
        specular_rgb = (1.0, 1.0, 1.0)
    return {
        "diffuse": xyz_of(tuple(b * dielectric for b in base)),
        "specular": xyz_of(specular_rgb),
        "roughness": min(max(roughness, 0.0), 1.0),
        "transparency": min(max(transmission * (1.0 - metallic), 0.0), 1.0),
        "ior": ior if transmission > 0.0 else 1.0,
        "emitted": xyz_of(emission, strength * EMISSION_LUMINANCE),
        "fresnel": transmission > 0.0,
    }


def write_material(xml, name, q):
    xml.open("element", "lumicorder2::modelling::Material")
    xml.string("name", name)
    xml.open("baseQualities", "lumicorder2::modelling::Qualities")
    xml.unit("tangent", (0.0, 0.0, 0.0))
    xml.xyz("reflectivityDiffuse", q["diffuse"])
    xml.xyz("reflectivitySpecular", q["specular"])
    xml.float("roughnessX", q["roughness"])
    xml.float("roughnessY", q["roughness"])
    xml.float("transparency", q["transparency"])
    xml.float("refractiveIndex", q["ior"])
    xml.xyz("emitted", q["emitted"])
    xml.float("emittedRoughness", 1.0)
    xml.string("brdfClassName", "")
    if q["fresnel"]:
        xml.bool("fresnel", True)
    xml.close("baseQualities")
    for image in ("colorImageName", "colorSpecImageName", "specDiffImageName",
                  "roughnessXImageName", "roughnessYImageName", "transparencyImageName",
                  "emittedImageName", "tangentImageName", "normalImageName"):
        xml.string(image, "")
    xml.close("element")


def mesh_parts(depsgraph):
    """(name, material, positions, triangles) for each material slot of each visible mesh."""
    parts = []
    for instance in depsgraph.object_instances:
        source = instance.object
        if source.type not in GEOMETRY_TYPES:
            continue
        evaluated = source.evaluated_get(depsgraph)
        mesh = evaluated.to_mesh()
        if mesh is None:
            continue
        try:
            mesh.calc_loop_triangles()
            matrix = instance.matrix_world
            world = [to_ours(matrix @ vertex.co) for vertex in mesh.vertices]
            by_slot = {}
            for triangle in mesh.loop_triangles:
                by_slot.setdefault(triangle.material_index, []).append(tuple(triangle.vertices))
            for slot, triangles in sorted(by_slot.items()):
                material = None
                if slot < len(evaluated.material_slots):
                    material = evaluated.material_slots[slot].material
                local = {}
                positions = []
                corners = []
                for triangle in triangles:
                    if len(set(triangle)) < 3:
                        continue
                    mapped = []
                    for vertex in triangle:
                        if vertex not in local:
                            local[vertex] = len(positions)
                            positions.append(world[vertex])
                        mapped.append(local[vertex])
                    # Swapping y and z mirrors the space, so the corners are taken in reverse
                    # order to keep each face's front where Blender has it.
                    corners.append([mapped[0], mapped[2], mapped[1]])
                if corners:
                    parts.append((source.name, material, positions, corners))
        finally:
            evaluated.to_mesh_clear()
    return parts


def mesh_bytes(positions, triangles):
    data = bytearray(MESH_MAGIC)
    data += struct.pack("<4I", MESH_VERSION, len(positions), len(triangles), 0)
    for position in positions:
        data += struct.pack("<3f", *position)
    for triangle in triangles:
        data += struct.pack("<3I", *triangle)
    return bytes(data)


def write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as stream:
        stream.write(data)
        stream.flush()
        os.fsync(stream.fileno())
    os.replace(temporary, path)


def unique(name, taken):
    result = name or "unnamed"
    n = 2
    while result in taken:
        result = "%s.%d" % (name, n)
        n += 1
    taken.add(result)
    return result


def camera_projection(scene):
    """eye, look, up, screen width, lens diameter, focus distance, image width and height."""
    render = scene.render
    width = max(1, round(render.resolution_x * render.resolution_percentage / 100))
    height = max(1, round(render.resolution_y * render.resolution_percentage / 100))
    camera = scene.camera
    if camera is None:
        raise RuntimeError("the scene has no active camera")
    data = camera.data
    matrix = camera.matrix_world
    rotation = matrix.to_3x3()
    eye = to_ours(matrix.translation)
    look = to_ours(rotation @ _vector((0.0, 0.0, -1.0)))
    up = to_ours(rotation @ _vector((0.0, 1.0, 0.0)))
    aspect = (width * render.pixel_aspect_x) / (height * render.pixel_aspect_y)
    fit = data.sensor_fit
    if fit == "VERTICAL" or (fit == "AUTO" and aspect < 1.0):
        vertical = data.angle_y if fit == "VERTICAL" else data.angle
        horizontal = 2.0 * math.atan(math.tan(0.5 * vertical) * aspect)
    else:
        horizontal = data.angle_x if fit == "HORIZONTAL" else data.angle
    screen_width = 2.0 * SCREEN_DISTANCE * math.tan(0.5 * horizontal)
    lens_diameter = 0.0
    focus = data.dof.focus_distance
    if data.dof.focus_object is not None:
        focus = (data.dof.focus_object.matrix_world.translation - matrix.translation).length
    if data.dof.use_dof and data.dof.aperture_fstop > 0.0:
        lens_diameter = (data.lens / 1000.0) / data.dof.aperture_fstop
    if focus <= 0.0:
        focus = 10.0
    return eye, look, up, screen_width, lens_diameter, focus, width, height


def _vector(values):
    from mathutils import Vector

    return Vector(values)


def write_options(path, scene):
    eye, look, up, screen_width, lens, focus, width, height = camera_projection(scene)
    xml = Xml()
    cls = "lumicorder2::control::RenderingOptions"
    xml.open("lumicorder2__control__RenderingOptions", cls)
    xml.open("immutableOptions", "lumicorder2::control::RenderingOptionsImmutable")
    xml.open("projection", "lumicorder2::transport::Projection")
    xml.vector("eyePosition", eye)
    xml.unit("lookDirection", look)
    xml.unit("upDirection", up)
    xml.float("width", screen_width)
    xml.float("screenDistance", SCREEN_DISTANCE)
    xml.float("lensDiameter", lens)
    xml.float("focalLength", focus)
    xml.close("projection")
    xml.int("imageWidth", width)
    xml.int("imageHeight", height)
    xml.xyz("defaultObjectColor", (0.0, 0.0, 0.0))
    xml.close("immutableOptions")
    xml.int("secondsBetweenSaves", 240)
    xml.float("tonemapAdaptationLuminance", 30.0)
    xml.int("emitterPathNumber", 1)
    xml.int("photonMapSize", 50000)
    xml.float("lightsourceEmittanceThreshold", 0.0)
    xml.int("emitterPathLengthLimit", 16)
    xml.float("emitterPathEndThreshold", 0.0)
    xml.int("eyePathLengthLimit", 16)
    xml.float("eyePathEndThreshold", 0.0)
    xml.open("displayCharacteristics", "lumicorder2::imaging::DisplayMeasures")
    xml.xyz("blackPoint", (2.3775, 2.5, 2.7225))
    xml.xyz("whitePoint", (80.835, 85.0, 92.565))
    xml.vector("chromaticitiesXyzX", (0.61, 0.29, 0.15))
    xml.vector("chromaticitiesXyzY", (0.35, 0.59, 0.063))
    xml.vector("chromaticitiesXyzZ", (0.04, 0.12, 0.787))
    xml.vector("gammaXyz", (2.222, 2.222, 2.222))
    xml.close("displayCharacteristics")
    xml.bool("isIlluminationLogging", False)
    xml.bool("isRasterizerLogging", False)
    xml.float("photonRadiusAlpha", 2.0 / 3.0)
    xml.bool("frameIndexedSampling", True)
    xml.int("finalGatherBounces", 0)
    xml.close("lumicorder2__control__RenderingOptions")
    write_atomically(path, xml.text().encode("utf-8"))


def write_instance(xml, name, parts):
    """An instance element holding the named objects, each in place."""
    xml.open("element", "lumicorder2::modelling::ObjectInstantiator")
    xml.string("objectType", "lumicorder2::modelling::ObjectInstance")
    xml.string("name", name)
    xml.open("subParts", "std::deque")
    for part in parts:
        xml.open("element", "lumicorder2::modelling::ObjectInstance::SubPart")
        xml.string("objectRef", part)
        xml.open("transform", "korvane::graphics::Transplace")
        xml.vector("rotation", (0.0, 0.0, 0.0))
        xml.vector("position", (0.0, 0.0, 0.0))
        xml.close("transform")
        xml.close("element")
    xml.close("subParts")
    xml.close("element")


def export(stem, context=None):
    """Writes the render files for stem; returns the number of mesh parts written."""
    context = context or bpy.context
    scene = context.scene
    depsgraph = context.evaluated_depsgraph_get()
    folder = os.path.dirname(os.path.abspath(stem))
    stem_name = os.path.basename(stem)
    for ending in (SCENE_ENDING, OPTIONS_ENDING):
        if os.path.exists(stem + ending):
            raise RuntimeError("there is a render at %s already (%s exists)" % (stem, stem + ending))
    parts = mesh_parts(depsgraph)
    if not parts:
        raise RuntimeError("the scene has no mesh to export")

    xml = Xml()
    scene_class = "lumicorder2::modelling::Scene"
    xml.open("lumicorder2__modelling__Scene", scene_class)
    xml.float("timeBegin", 0.0)
    xml.float("timeEnd", 0.0)
    xml.float("mediumTransparency", 1.0)
    xml.float("mediumRefractiveIndex", 1.0)
    xml.open("materials", "std::deque")
    material_names = {}
    taken = set()
    for _, material, _, _ in parts:
        key = material.name if material is not None else None
        if key not in material_names:
            material_names[key] = unique(key or "grey", taken)
            write_material(xml, material_names[key], material_qualities(material))
    xml.close("materials")
    xml.open("objects", "std::deque")
    object_names = []
    taken = set()
    instantiator = "lumicorder2::modelling::ObjectInstantiator"
    for number_, (name, material, positions, triangles) in enumerate(parts, start=1):
        companion = "%s.mesh%d.l2mesh" % (stem_name, number_)
        write_atomically(os.path.join(folder, companion), mesh_bytes(positions, triangles))
        object_name = unique(name, taken)
        object_names.append(object_name)
        xml.open("element", instantiator)
        xml.string("objectType", "lumicorder2::modelling::ObjectMeshLarge")
        xml.string("name", object_name)
        xml.string("companionFile", companion)
        xml.string("materialRef", material_names[material.name if material is not None else None])
        xml.close("element")
    # The root: every part in place (their positions are already in world space). An instance
    # holds at most 256 parts, so longer lists are grouped first.
    while len(object_names) > SUB_PART_LIMIT:
        groups = []
        for first in range(0, len(object_names), SUB_PART_LIMIT):
            groups.append(unique("group", taken))
            write_instance(xml, groups[-1], object_names[first:first + SUB_PART_LIMIT])
        object_names = groups
    write_instance(xml, unique("scene", taken), object_names)
    xml.close("objects")
    xml.close("lumicorder2__modelling__Scene")
    write_atomically(stem + SCENE_ENDING, xml.text().encode("utf-8"))
    write_options(stem + OPTIONS_ENDING, scene)
    return len(parts)


class ExportLumicorder2(bpy.types.Operator):
    """Export the scene as a Lumicorder 2 render"""

    bl_idname = "export_scene.lumicorder2"
    bl_label = "Export Lumicorder 2"

    filepath: bpy.props.StringProperty(subtype="FILE_PATH")

    def execute(self, context):
        stem = self.filepath
        for ending in (SCENE_ENDING, ".xml"):
            if stem.endswith(ending):
                stem = stem[: -len(ending)]
        try:
            count = export(stem, context)
        except (RuntimeError, OSError) as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        self.report({"INFO"}, "wrote %s (%d mesh parts)" % (stem + SCENE_ENDING, count))
        return {"FINISHED"}

    def invoke(self, context, event):
        context.window_manager.fileselect_add(self)
        return {"RUNNING_MODAL"}


def menu_entry(self, context):
    self.layout.operator(ExportLumicorder2.bl_idname, text="Lumicorder 2 (.scene.lx.xml)")


def register():
    bpy.utils.register_class(ExportLumicorder2)
    bpy.types.TOPBAR_MT_file_export.append(menu_entry)


def unregister():
    bpy.types.TOPBAR_MT_file_export.remove(menu_entry)
    bpy.utils.unregister_class(ExportLumicorder2)


if __name__ == "__main__":
    arguments = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(arguments) != 1:
        sys.exit("usage: blender -b FILE.blend --python lumicorder2_export.py -- OUTPUT_STEM")
    try:
        print("wrote %d mesh parts" % export(arguments[0]))
    except (RuntimeError, OSError) as error:
        sys.exit("lumicorder2 export: %s" % error)
