#!/usr/bin/python3
# Writes the surroundings' content: ground and pad surfaces (binary glTF files whose material 0
# carries a tiling base colour picture) and plant meshes (binary glTF files with two or more
# named shapes per kind), all generated here from seeded noise and simple solids.
# Run from this folder: /usr/bin/python3 make-surroundings.py
import json
import math
import random
import struct
import zlib


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def tiling_noise(seed, size, cells):
    # Value noise that wraps at the picture's edges, so the surface tiles without seams.
    rng = random.Random(seed)
    grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]
    def at(x, y):
        fx, fy = x / size * cells, y / size * cells
        x0, y0 = int(fx) % cells, int(fy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        tx, ty = fx - int(fx), fy - int(fy)
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        top = grid[y0][x0] * (1 - tx) + grid[y0][x1] * tx
        bottom = grid[y1][x0] * (1 - tx) + grid[y1][x1] * tx
        return top * (1 - ty) + bottom * ty
    return at


def surface_picture(seed, base, spread, size=128, pattern=None):
    coarse, fine = tiling_noise(seed, size, 8), tiling_noise(seed + 1, size, 32)
    def pixel(x, y):
        n = 0.6 * coarse(x, y) + 0.4 * fine(x, y) - 0.5
        if pattern:
            n += pattern(x, y)
        return [max(0, min(255, int(c + n * s))) for c, s in zip(base, spread)]
    return png(size, size, pixel)


class Glb:
    def __init__(self):
        self.binary = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "make-surroundings.py"}, "buffers": [], "bufferViews": [],
                    "accessors": [], "meshes": [], "materials": [], "nodes": [], "scenes": [{"nodes": []}], "scene": 0}

    def view(self, data, target=None):
        while len(self.binary) % 4:
            self.binary.append(0)
        entry = {"buffer": 0, "byteOffset": len(self.binary), "byteLength": len(data)}
        if target:
            entry["target"] = target
        self.binary += data
        self.doc["bufferViews"].append(entry)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, component=5126):
        flat = [c for v in values for c in (v if isinstance(v, (list, tuple)) else [v])]
        fmt = "<%d%s" % (len(flat), "f" if component == 5126 else "I")
        view = self.view(struct.pack(fmt, *flat), 34962 if component == 5126 else 34963)
        entry = {"bufferView": view, "componentType": component, "count": len(values), "type": kind}
        if kind == "VEC3":
            entry["min"] = [min(v[i] for v in values) for i in range(3)]
            entry["max"] = [max(v[i] for v in values) for i in range(3)]
        self.doc["accessors"].append(entry)
        return len(self.doc["accessors"]) - 1

    def material(self, colour, roughness=0.9, picture=None):
        pbr = {"baseColorFactor": colour, "metallicFactor": 0.0, "roughnessFactor": roughness}
        if picture:
            self.doc.setdefault("images", []).append({"bufferView": self.view(picture), "mimeType": "image/png"})
            self.doc.setdefault("samplers", [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}])
            self.doc.setdefault("textures", []).append({"source": len(self.doc["images"]) - 1, "sampler": 0})
            pbr["baseColorTexture"] = {"index": len(self.doc["textures"]) - 1}
        self.doc["materials"].append({"pbrMetallicRoughness": pbr, "doubleSided": False})
        return len(self.doc["materials"]) - 1

    def mesh(self, name, parts):
        # parts: (positions, normals, uvs, indices, material), positions in glTF's y-up metres
        primitives = []
        for positions, normals, uvs, indices, material in parts:
            attributes = {"POSITION": self.accessor(positions, "VEC3"), "NORMAL": self.accessor(normals, "VEC3"),
                          "TEXCOORD_0": self.accessor(uvs, "VEC2")}
            primitives.append({"attributes": attributes, "indices": self.accessor(indices, "SCALAR", 5125), "material": material})
        self.doc["meshes"].append({"name": name, "primitives": primitives})
        self.doc["nodes"].append({"name": name, "mesh": len(self.doc["meshes"]) - 1})
        self.doc["scenes"][0]["nodes"].append(len(self.doc["nodes"]) - 1)

    def write(self, path):
        self.doc["buffers"] = [{"byteLength": len(self.binary)}]
        text = json.dumps(self.doc, separators=(",", ":")).encode()
        text += b" " * ((4 - len(text) % 4) % 4)
        data = bytes(self.binary) + b"\x00" * ((4 - len(self.binary) % 4) % 4)
        body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(data), 0x004E4942) + data
        with open(path, "wb") as out:
            out.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


def quad():
    return ([(-0.5, 0, -0.5), (0.5, 0, -0.5), (0.5, 0, 0.5), (-0.5, 0, 0.5)], [(0, 1, 0)] * 4,
            [(0, 0), (1, 0), (1, 1), (0, 1)], [0, 2, 1, 0, 3, 2])


def write_surface(name, seed, base, spread, pattern=None, roughness=0.9):
    glb = Glb()
    material = glb.material([1, 1, 1, 1], roughness, surface_picture(seed, base, spread, pattern=pattern))
    glb.mesh(name, [quad() + (material,)])
    glb.write(name + ".glb")


# A solid of revolution around the y axis: rings of (height, radius), wound outward.
def lathe(profile, sides, centre=(0, 0, 0), squash=1.0, wobble=0.0, rng=None):
    positions, normals, uvs, indices = [], [], [], []
    for ring, (h, r) in enumerate(profile):
        for s in range(sides + 1):
            a = 2 * math.pi * s / sides
            rr = r * (1 + (rng.uniform(-wobble, wobble) if rng and 0 < ring < len(profile) - 1 and s < sides else 0))
            x, z = math.cos(a) * rr, math.sin(a) * rr * squash
            positions.append((centre[0] + x, centre[1] + h, centre[2] + z))
            normals.append((math.cos(a), 0.25, math.sin(a)))
            uvs.append((s / sides, ring / max(len(profile) - 1, 1)))
    for ring in range(len(profile) - 1):
        for s in range(sides):
            a, b = ring * (sides + 1) + s, ring * (sides + 1) + s + 1
            c, d = a + sides + 1, b + sides + 1
            indices += [a, b, d, a, d, c]
    length = [math.sqrt(sum(c * c for c in n)) for n in normals]
    normals = [tuple(c / l for c in n) for n, l in zip(normals, length)]
    return positions, normals, uvs, indices


def merge(parts):
    positions, normals, uvs, indices = [], [], [], []
    for p, n, u, i in parts:
        base = len(positions)
        positions += p
        normals += n
        uvs += u
        indices += [base + k for k in i]
    return positions, normals, uvs, indices


def crown(height, radius, rng, pieces=3, squash=1.0):
    parts = []
    for k in range(pieces):
        cx, cz = rng.uniform(-0.3, 0.3) * radius, rng.uniform(-0.3, 0.3) * radius
        r = radius * rng.uniform(0.65, 1.0)
        h0 = height * rng.uniform(0.0, 0.25)
        profile = [(h0 + r * 1.6 * t, r * math.sin(math.pi * t) + 0.02) for t in [i / 6 for i in range(7)]]
        parts.append(lathe(profile, 10, (cx, 0, cz), squash, 0.12, rng))
    return merge(parts)


def write_plants():
    kinds = {
        "oak": lambda rng: (lathe([(0, 0.35), (4.0, 0.22), (5.0, 0.15)], 8),
                            merge([(lambda c: (c[0], c[1], c[2], c[3]))(crown(4, 3.2, rng, 4))]), (4.0,)),
        "birch": lambda rng: (lathe([(0, 0.15), (7.0, 0.07)], 6), crown(5, 1.6, rng, 3, 0.9), (5.5,)),
        "pine": lambda rng: (lathe([(0, 0.25), (2.0, 0.18)], 6),
                             lathe([(1.5, 2.2), (4.0, 1.6), (4.01, 1.7), (7.0, 1.0), (7.01, 1.1), (11.0, 0.0)], 10), (0,)),
        "shrub": lambda rng: (lathe([(0, 0.05), (0.2, 0.04)], 5), crown(0.8, 0.8, rng, 3), (0,)),
        "grass": lambda rng: (lathe([(0, 0.01), (0.05, 0.01)], 4), lathe([(0, 0.25), (0.35, 0.18), (0.6, 0.0)], 7, wobble=0.3, rng=rng), (0,)),
        "flowers": lambda rng: (lathe([(0, 0.01), (0.3, 0.01)], 4), crown(0.3, 0.3, rng, 4), (0.3,)),
    }
    colours = {"oak": [0.16, 0.30, 0.08, 1], "birch": [0.30, 0.42, 0.12, 1], "pine": [0.07, 0.20, 0.09, 1],
               "shrub": [0.14, 0.28, 0.10, 1], "grass": [0.26, 0.40, 0.12, 1], "flowers": [0.75, 0.45, 0.60, 1]}
    for kind, make in kinds.items():
        glb = Glb()
        bark = glb.material([0.25, 0.18, 0.12, 1] if kind != "birch" else [0.80, 0.78, 0.72, 1], 0.95)
        leaves = glb.material(colours[kind], 0.85)
        for shape in range(2):
            rng = random.Random(kind + str(shape))
            trunk, foliage, lift = make(rng)
            scale = 1.0 if shape == 0 else 0.8
            def lifted(part, dy):
                p, n, u, i = part
                return [(x * scale, (y + dy) * scale, z * scale) for x, y, z in p], n, u, i
            glb.mesh("%s%d" % (kind.capitalize(), shape + 1),
                     [lifted(trunk, 0) + (bark,), lifted(foliage, lift[0] if lift else 0) + (leaves,)])
        glb.write("Plants/%s.glb" % kind)


if __name__ == "__main__":
    import os
    os.makedirs("Plants", exist_ok=True)
    write_surface("grass", 11, (70, 104, 42), (50, 60, 30))
    write_surface("gravel", 12, (142, 136, 124), (90, 90, 90))
    write_surface("soil", 13, (104, 80, 58), (60, 50, 40))
    write_surface("paving", 14, (170, 164, 154), (30, 30, 30),
                  pattern=lambda x, y: -0.6 if (x % 64) < 2 or (y % 32) < 2 else 0.0, roughness=0.8)
    write_surface("decking", 15, (136, 96, 62), (40, 30, 20),
                  pattern=lambda x, y: -0.5 if (y % 16) < 1 else 0.0, roughness=0.7)
    write_surface("concrete", 16, (160, 158, 152), (25, 25, 25), roughness=0.85)
    write_plants()
