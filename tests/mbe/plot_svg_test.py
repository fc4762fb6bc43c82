#!/usr/bin/env python3
"""quindrelax-mbe collect --plot checked by real readers: the SVG is parsed as
XML and rendered to PNG by rsvg-convert (librsvg), and the pixels at the
places the numbers put the points must be the colour of their series: for
each order the interaction energy of `collect --json` read on the left
axis (the map from kJ/mol to pixels taken from the axis' own tick labels),
at the x of the order's label; for each order from 2 its increment.

    plot_svg_test.py --mbe MBE

Skipped (77) without rsvg-convert, unless QUINDRELAX_MBE_REQUIRE_ORACLES is
set (Debian: librsvg2-bin).
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SKIPPED = 77
SVG = "{http://www.w3.org/2000/svg}"
FAILURES = []
INTERACTION = (0x1F, 0x5F, 0xBF)
INCREMENT = (0xD9, 0x48, 0x0F)

TEMPLATE = "#p mp2/6-31g(d)\n\nwater trimer\n\n0 1\n[GEOMETRY]\n\n"
TRIMER = """#p

three waters

0 1
O -1.551007 -0.114520 0.000000
H -1.934259 0.762503 0.000000
H -0.599677 0.040712 0.000000
O 1.350625 0.111469 0.000000
H 1.680398 -0.373741 -0.758561
H 1.680398 -0.373741 0.758561
O 0.000000 3.000000 0.000000
H 0.757000 3.586000 0.000000
H -0.757000 3.586000 0.000000

"""
# Energies in hartree of the 7 jobs of the trimer to order 3 (monomers,
# dimers, the trimer), made up so that each order's increment differs.
ENERGIES = [-76.20, -76.21, -76.19, -152.4195, -152.3982, -152.4073, -228.6115]


def png_pixels(path):
    """Width, height and rows of (r, g, b, a) of an 8-bit RGBA or RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        filt, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + channels]) for i in range(0, stride, channels)])
        previous = line
    return width, height, rows


def near(colour, want):
    return all(abs(a - b) <= 12 for a, b in zip(colour[:3], want))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mbe", required=True)
    args = parser.parse_args()
    rsvg = shutil.which("rsvg-convert")
    if rsvg is None:
        print("skipped: no rsvg-convert (Debian: librsvg2-bin)")
        return 1 if os.environ.get("QUINDRELAX_MBE_REQUIRE_ORACLES") else SKIPPED
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "template.gjf"), "w") as f:
            f.write(TEMPLATE)
        with open(os.path.join(work, "trimer.gjf"), "w") as f:
            f.write(TRIMER)
        subprocess.run([args.mbe, "write", "--order", "3", "--output", "trimer & <co>"],
                       cwd=work, input=b"trimer.gjf\n3\n1-3\n4-6\n7-9\n\n", check=True,
                       capture_output=True)
        with open(os.path.join(work, "e.txt"), "w") as f:
            f.write("".join(f"{k + 1} {e}\n" for k, e in enumerate(ENERGIES)))
        run = subprocess.run([args.mbe, "collect", "--energies", "e.txt", "--json", "--plot",
                              "plot.svg", "trimer & <co>"], cwd=work, capture_output=True,
                             text=True)
        if run.returncode != 0:
            print("FAIL collect:", run.returncode, run.stderr)
            return 1
        doc = json.loads(run.stdout)
        svg_path = os.path.join(work, "plot.svg")
        root = ET.parse(svg_path).getroot()
        texts = ["".join(t.itertext()) for t in root.iter(SVG + "text")]
        for want in ("energy (kJ/mol)", "energy (kcal/mol)", "trimer & <co>"):
            if not any(want in t for t in texts):
                FAILURES.append(f"no text {want!r} in the picture: {texts[:6]}")
        ticks = [(float(t.get("data-value")), float(t.get("data-y")))
                 for t in root.iter(SVG + "text") if t.get("class") == "kj-tick"]
        (v0, y0), (v1, y1) = ticks[0], ticks[-1]
        scale = (y1 - y0) / (v1 - v0)
        order_x = {}
        for t in root.iter(SVG + "text"):
            label = "".join(t.itertext())
            if label.isdigit() and t.get("text-anchor") == "middle":
                order_x[int(label)] = float(t.get("x"))
        png = os.path.join(work, "plot.png")
        subprocess.run([rsvg, svg_path, "-o", png], check=True)
        width, height, rows = png_pixels(png)
        orders = doc["orders"]
        if [o["order"] for o in orders] != [1, 2, 3]:
            FAILURES.append(f"orders {orders}")
        for o in orders:
            n = o["order"]
            kj = o["interaction"]["kj_per_mol"]
            x, y = order_x[n], y0 + (kj - v0) * scale
            pixel = rows[round(y)][round(x)]
            if not near(pixel, INTERACTION):
                FAILURES.append(f"order {n}: interaction {kj} kJ/mol: the pixel at "
                                f"({x:.0f}, {y:.0f}) is {pixel}, not the series' colour")
            if n >= 2:
                # The increment in kJ/mol by the ratio the document gives.
                inc = o["increment"] * (o["interaction"]["kj_per_mol"] / o["interaction"]["hartree"])
                yi = y0 + (inc - v0) * scale
                found = any(near(rows[round(yi)][round(x) + dx], INCREMENT) for dx in range(8, 30))
                if not found:
                    FAILURES.append(f"order {n}: no point of the increment {inc:.3f} kJ/mol "
                                    f"at y {yi:.0f} beside x {x:.0f}")
        # A pixel between the points, far from both series, is background.
        if near(rows[height - 5][width // 2], INTERACTION):
            FAILURES.append("the whole picture is the series' colour")
    for f in FAILURES:
        print("FAIL", f)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
