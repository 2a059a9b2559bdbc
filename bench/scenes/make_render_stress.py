#!/usr/bin/env python3
"""Writes render_stress.json: the scene `slingcube run --stats` times rendering with.

400 ground tiles, 30 numbered cubes with a label on five faces (the level cubes' look), and
200 trail marks, all in view of a camera looking down on the field. Only renderers: no
colliders or game behaviours, so a frame's time is the render's and the engine's, not the
physics'. Run it from anywhere; it writes next to itself.
"""
import json
import math
import os

COLS, ROWS, PITCH = 16, 25, 1.5  # ground tiles: 24 x 37.5 units
CUBES_X, CUBES_Z = 5, 6
TRAILS, MARKS_PER_TRAIL = 4, 50

# The level cubes' colours, by value.
PALETTE = [
    [0.98, 0.8, 0.2, 1], [0.98, 0.55, 0.2, 1], [0.93, 0.3, 0.3, 1], [0.93, 0.35, 0.65, 1],
    [0.65, 0.4, 0.9, 1], [0.3, 0.55, 0.95, 1], [0.25, 0.8, 0.85, 1], [0.35, 0.8, 0.4, 1],
    [0.65, 0.85, 0.3, 1], [0.95, 0.95, 0.95, 1], [0.55, 0.55, 0.6, 1], [0.25, 0.25, 0.3, 1],
]
LABEL_COLOR = [0.1, 0.1, 0.12, 1]
# Face labels of a unit cube, as on the levels' cubes: (suffix, name, position, euler).
FACES = [
    ("top", "Label Top", [0, 0.502, 0], [90, 0, 0]),
    ("front", "Label Front", [0, 0, -0.502], [0, 0, 0]),
    ("back", "Label Back", [0, 0, 0.502], [0, 180, 0]),
    ("left", "Label Left", [-0.502, 0, 0], [0, 90, 0]),
    ("right", "Label Right", [0.502, 0, 0], [0, -90, 0]),
]


def r(v):
    return round(v, 3)


def ground():
    tiles = []
    x0 = -(COLS - 1) * PITCH / 2
    z0 = -(ROWS - 1) * PITCH / 2
    for row in range(ROWS):
        for col in range(COLS):
            tiles.append({
                "name": f"Ground {row}-{col}",
                "layer": "Ground",
                "transform": {"position": [r(x0 + col * PITCH), -0.25, r(z0 + row * PITCH)],
                              "scale": [PITCH * 0.96, 0.5, PITCH * 0.96]},
                "components": [{"type": "MeshRenderer", "mesh": "cube",
                                "material": {"ref": "ground" if (row + col) % 2 == 0 else "ground-dark"}}],
            })
    return tiles


def cube(n, x, z):
    cid = f"cube{n}"
    labels = [{
        "id": f"{cid}-{suffix}",
        "name": name,
        "transform": {"position": pos, "euler": euler},
        "components": [{"type": "Label", "text": str(n), "fontSize": 0.6, "color": LABEL_COLOR}],
    } for suffix, name, pos, euler in FACES]
    return {
        "id": f"{cid}-parent",
        "name": f"Cube {n}",
        "transform": {"position": [r(x), 0.4, r(z)], "euler": [0, (n * 37) % 90, 0], "scale": [0.5, 0.5, 0.5]},
        "children": [{
            "id": cid,
            "name": "Cube",
            "transform": {"scale": [1.6, 1.6, 1.6]},
            "components": [{"type": "MeshRenderer", "mesh": "cube",
                            "material": {"ref": f"cube-{(n - 1) % len(PALETTE)}"}}],
            "children": labels,
        }],
    }


def cubes():
    out = []
    for i in range(CUBES_Z):
        for j in range(CUBES_X):
            n = i * CUBES_X + j + 1
            out.append(cube(n, (j - (CUBES_X - 1) / 2) * 4.4, (i - (CUBES_Z - 1) / 2) * 5.8))
    return out


def trail_marks():
    # Four winding trails across the field, a mark every 0.7 units or so, lying on the ground.
    marks = []
    for t in range(TRAILS):
        x_base = (t - (TRAILS - 1) / 2) * 5.5
        for k in range(MARKS_PER_TRAIL):
            s = k / (MARKS_PER_TRAIL - 1)
            z = -17 + 34 * s
            x = x_base + 1.8 * math.sin(s * 2 * math.pi * 1.5 + t)
            marks.append({
                "name": f"Trail Mark {t}-{k}",
                "transform": {"position": [r(x), 0.01, r(z)], "euler": [90, 0, 0]},
                "components": [{"type": "SpriteRenderer", "sprite": "circle", "size": [0.55, 0.55],
                                "color": [1, 1, 1, 0.8]}],
            })
    return marks


def scene():
    materials = {"ground": {"color": [0.42, 0.62, 0.45, 1]}, "ground-dark": {"color": [0.36, 0.55, 0.4, 1]}}
    for i, c in enumerate(PALETTE):
        materials[f"cube-{i}"] = {"color": c}
    camera = {
        "id": "camera",
        "name": "Camera",
        "transform": {"position": [0, 39, -7], "euler": [80, 0, 0]},
        "components": [{"type": "Camera", "primary": True, "fieldOfView": 60, "far": 200,
                        "backgroundColor": [0.55, 0.75, 0.95, 1]}],
    }
    return {
        "name": "Render Stress",
        "description": (
            "A render benchmark, outside the game's build list: 400 ground tiles, 30 numbered cubes "
            "with labels on five faces, 200 trail marks, under a camera looking down on the field. "
            "The renderer's fixed directional light lights it (scene files have no light). "
            "Written by make_render_stress.py."),
        "layers": {"Ground": 8},
        "materials": materials,
        "objects": [camera] + ground() + cubes() + trail_marks(),
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "render_stress.json"), "w") as f:
        json.dump(scene(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
