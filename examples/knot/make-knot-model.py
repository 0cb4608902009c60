#!/usr/bin/env python3
"""Writes the model knot.obj with its materials knot.mtl: a trefoil knot as a smooth tube of
36,000 vertices (more than one mesh object of the renderer holds, so it imports as a large
mesh), an open vase (a surface of revolution with no lid, a thin surface) and a plinth, on a
floor slab. Written into the folder given, or the folder of this script.

Usage: make-knot-model.py [FOLDER]
"""

import math
import os
import sys

RINGS = 300  # along the knot
SIDES = 120  # around the tube


class Obj:
    def __init__(self):
        self.lines = ["mtllib knot.mtl"]
        self.count = 0

    def start(self, name, material):
        self.lines += ["o " + name, "usemtl " + material]

    def vertex(self, p):
        self.lines.append("v %.6f %.6f %.6f" % p)
        self.count += 1
        return self.count

    def face(self, *corners):
        self.lines.append("f " + " ".join(str(c) for c in corners))


def knot(obj):
    obj.start("knot", "gold")

    def centre(t):
        return (math.sin(t) + 2.0 * math.sin(2.0 * t),
                math.cos(t) - 2.0 * math.cos(2.0 * t),
                -math.sin(3.0 * t))

    first = obj.count + 1
    for i in range(RINGS):
        t = 2.0 * math.pi * i / RINGS
        c = centre(t)
        n = centre(t + 1e-3)
        tangent = [n[k] - c[k] for k in range(3)]
        length = math.sqrt(sum(v * v for v in tangent))
        tangent = [v / length for v in tangent]
        # A frame around the tangent from a fixed helper direction (the knot never runs along z).
        helper = (0.0, 0.0, 1.0)
        normal = [helper[1] * tangent[2] - helper[2] * tangent[1],
                  helper[2] * tangent[0] - helper[0] * tangent[2],
                  helper[0] * tangent[1] - helper[1] * tangent[0]]
        length = math.sqrt(sum(v * v for v in normal))
        normal = [v / length for v in normal]
        binormal = [tangent[1] * normal[2] - tangent[2] * normal[1],
                    tangent[2] * normal[0] - tangent[0] * normal[2],
                    tangent[0] * normal[1] - tangent[1] * normal[0]]
        for j in range(SIDES):
            a = 2.0 * math.pi * j / SIDES
            r = 0.45
            p = [c[k] + r * (math.cos(a) * normal[k] + math.sin(a) * binormal[k]) for k in range(3)]
            # The knot stands upright above the plinth: its z becomes height.
            obj.vertex((0.5 * p[0], 0.5 * p[2] + 1.35, 0.5 * p[1]))

    def at(i, j):
        return first + (i % RINGS) * SIDES + (j % SIDES)

    for i in range(RINGS):
        for j in range(SIDES):
            obj.face(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1))


def vase(obj):
    obj.start("vase", "glaze")
    profile = [(0.0, 0.0)] + [(0.35 + 0.25 * math.sin(math.pi * h / 1.6 * 1.3), h)
                               for h in [k * 0.08 for k in range(21)]]
    segments = 64
    cx, cz = 2.6, -0.4
    first = obj.count + 1
    obj.vertex((cx, 0.6, cz))  # the bottom's centre
    for radius, height in profile[1:]:
        for s in range(segments):
            a = 2.0 * math.pi * s / segments
            obj.vertex((cx + radius * math.cos(a), 0.6 + height, cz + radius * math.sin(a)))
    rings = len(profile) - 1

    def at(r, s):
        return first + 1 + r * segments + (s % segments)

    for s in range(segments):
        obj.face(first, at(0, s + 1), at(0, s))
    for r in range(rings - 1):
        for s in range(segments):
            obj.face(at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s))


def box(obj, name, material, lower, upper):
    obj.start(name, material)
    corners = []
    for k in range(8):
        corners.append(obj.vertex(tuple(upper[a] if (k >> a) & 1 else lower[a] for a in range(3))))
    c = corners
    for face in ((0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)):
        obj.face(*(c[i] for i in face))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    obj = Obj()
    box(obj, "floor", "stone", (-3.4, -0.2, -2.4), (4.0, 0.0, 2.4))
    box(obj, "plinth", "stone", (-1.6, 0.0, -1.4), (1.6, 0.6, 1.4))
    box(obj, "step", "stone", (1.9, 0.0, -1.1), (3.3, 0.6, 0.3))
    knot(obj)
    vase(obj)
    with open(os.path.join(folder, "knot.obj"), "w") as stream:
        stream.write("\n".join(obj.lines) + "\n")
    with open(os.path.join(folder, "knot.mtl"), "w") as stream:
        stream.write("newmtl gold\nKd 0.25 0.16 0.04\nKs 0.6 0.45 0.2\nNs 200\n\n"
                     "newmtl glaze\nKd 0.05 0.15 0.45\nKs 0.08 0.08 0.08\nNs 400\n\n"
                     "newmtl stone\nKd 0.55 0.52 0.48\nKs 0 0 0\nNs 1\n")


if __name__ == "__main__":
    main()
