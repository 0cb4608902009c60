"""Run by Blender (blender -b --factory-startup --python THIS -- ADDON STEM): builds a small
scene (a floor, a glass sphere, a red cube, an emitting panel, a text behind the camera and a
camera with depth of field) and exports it with the add-on to STEM."""

import importlib.util
import math
import sys

import bpy

addon_path, stem = sys.argv[sys.argv.index("--") + 1:]
spec = importlib.util.spec_from_file_location("lumicorder2_export", addon_path)
addon = importlib.util.module_from_spec(spec)
spec.loader.exec_module(addon)

bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene


def principled(name, **inputs):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    node = material.node_tree.nodes["Principled BSDF"]
    for key, value in inputs.items():
        node.inputs[key].default_value = value
    return material


def add(mesh_operator, material, **arguments):
    mesh_operator(**arguments)
    bpy.context.active_object.data.materials.append(material)
    return bpy.context.active_object


add(bpy.ops.mesh.primitive_plane_add, principled("floor", **{"Base Color": (0.7, 0.7, 0.7, 1)}),
    size=8.0, location=(0.0, 0.0, 0.0))
add(bpy.ops.mesh.primitive_cube_add,
    principled("red", **{"Base Color": (0.8, 0.05, 0.05, 1), "Roughness": 0.3}),
    size=1.0, location=(-1.0, 0.5, 0.5), rotation=(0.0, 0.0, 0.6))
add(bpy.ops.mesh.primitive_uv_sphere_add,
    principled("glass", **{"Transmission": 1.0, "IOR": 1.5, "Roughness": 0.0}),
    radius=0.6, location=(0.8, -0.3, 0.6), segments=24, ring_count=12)
panel = add(bpy.ops.mesh.primitive_plane_add,
            principled("light", **{"Emission": (1, 1, 1, 1), "Emission Strength": 20.0}),
            size=2.0, location=(0.0, 0.0, 3.5), rotation=(math.pi, 0.0, 0.0))

# A text object, behind the camera: curves and text export once, as the mesh Blender makes.
bpy.ops.object.text_add(location=(0.0, -10.0, 0.0))
bpy.context.active_object.data.materials.append(bpy.data.materials["red"])

bpy.ops.object.camera_add(location=(0.0, -6.0, 2.5), rotation=(math.radians(72), 0.0, 0.0))
camera = bpy.context.active_object
camera.data.dof.use_dof = True
camera.data.dof.focus_distance = 6.0
camera.data.dof.aperture_fstop = 8.0
scene.camera = camera
scene.render.resolution_x = 96
scene.render.resolution_y = 64
scene.render.resolution_percentage = 100

print("exported %d mesh parts" % addon.export(stem))
