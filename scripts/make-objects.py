#!/usr/bin/env python3
"""Writes the meshes of the 3D views into resources/skin/objects/: the seven
parts of the transform handle (arrows along the local x, y and z axes,
rings about each axis, the scale knob apart from the arrows), the content projector's plane
and the 3D element's default sphere.
Idempotent: existing files are kept."""
import math
import os
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "skin", "objects")


def write(path, vertices, faces):
    if os.path.exists(path):
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w") as f:
        for v in vertices:
            f.write("v %.6f %.6f %.6f\n" % v)
        for face in faces:
            f.write("f " + " ".join(str(i + 1) for i in face) + "\n")
    os.replace(path + ".tmp", path)


def box(x0, y0, z0, x1, y1, z1, base=0):
    v = [(x, y, z) for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)]
    q = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    return v, [tuple(base + i for i in f) for f in q]


def arrow(axis):
    # A shaft from 0.15 to 0.8 and a square tip to 1.0 along +x, then turned.
    v, f = box(0.15, -0.02, -0.02, 0.8, 0.02, 0.02)
    tip = [(0.8, -0.06, -0.06), (0.8, 0.06, -0.06), (0.8, 0.06, 0.06), (0.8, -0.06, 0.06), (1.0, 0, 0)]
    b = len(v)
    v += tip
    f += [(b, b + 1, b + 2, b + 3), (b, b + 4, b + 1), (b + 1, b + 4, b + 2), (b + 2, b + 4, b + 3), (b + 3, b + 4, b)]
    return [axis(p) for p in v], f


def ring(axis, radius=0.6, width=0.03, segments=48):
    # A flat band about the local z axis, then turned onto the axis.
    v, f = [], []
    for i in range(segments):
        a = 2 * math.pi * i / segments
        for r in (radius - width, radius + width):
            v.append((r * math.cos(a), r * math.sin(a), 0.0))
    for i in range(segments):
        j = (i + 1) % segments
        f.append((2 * i, 2 * j, 2 * j + 1, 2 * i + 1))
    return [axis(p) for p in v], f


x_axis = lambda p: p
y_axis = lambda p: (p[1], p[0], p[2])
about_x = lambda p: (p[2], p[0], p[1])
about_y = lambda p: (p[0], p[2], p[1])
about_z = lambda p: p

parts = {
    "handle_x.obj": arrow(x_axis),
    "handle_y.obj": arrow(y_axis),
    "handle_z.obj": arrow(lambda p: (p[1], p[2], p[0])),
    "handle_scale.obj": box(0.85, 0.85, -0.06, 0.97, 0.97, 0.06),
    "handle_xrot.obj": ring(about_x),
    "handle_yrot.obj": ring(about_y),
    "handle_zrot.obj": ring(about_z),
}
for name, (v, f) in parts.items():
    write(os.path.join(root, name), v, f)

# The content projector's plane: a unit square in the x-y plane at z = 0.
plane = os.path.join(root, "mapping_objects", "uv_plane.obj")
if not os.path.exists(plane):
    os.makedirs(os.path.dirname(plane), exist_ok=True)
    with open(plane + ".tmp", "w") as f:
        f.write("v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n")
        f.write("vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n")
        f.write("f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n")
    os.replace(plane + ".tmp", plane)


# The 3D element's default object: a sphere of radius 1 with texture
# coordinates and normals.
sphere = os.path.join(root, "examples", "sphere.obj")
if not os.path.exists(sphere):
    os.makedirs(os.path.dirname(sphere), exist_ok=True)
    rings, segments = 24, 48
    with open(sphere + ".tmp", "w") as f:
        for r in range(rings + 1):
            for s in range(segments + 1):
                theta, phi = math.pi * r / rings, 2 * math.pi * s / segments
                x, y, z = math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi)
                f.write("v %.6f %.6f %.6f\nvt %.6f %.6f\nvn %.6f %.6f %.6f\n" % (x, y, z, s / segments, 1 - r / rings, x, y, z))
        for r in range(rings):
            for s in range(segments):
                a, b = r * (segments + 1) + s + 1, (r + 1) * (segments + 1) + s + 1
                c, d = b + 1, a + 1
                f.write("f %d/%d/%d %d/%d/%d %d/%d/%d\n" % (a, a, a, d, d, d, c, c, c))
                f.write("f %d/%d/%d %d/%d/%d %d/%d/%d\n" % (a, a, a, c, c, c, b, b, b))
    os.replace(sphere + ".tmp", sphere)
sys.exit(0)
