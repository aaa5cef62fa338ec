#!/usr/bin/env python3
"""Screenshots of the show as it presents the sample pictures, for the
README: the real program in an Xvfb of 640 x 480, each picture grabbed from
the screen once it shows exactly what its file says.

    /usr/bin/python3 tools/screenshots.py [BUILD_FOLDER] [OUTPUT_FOLDER]

Needs Debian's Python with Pillow and python-xlib, and Xvfb.
"""
import os
import shutil
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(top, "build")
output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(top, "docs")
os.environ["DIAPORAMA"] = os.path.join(build, "diaporama")
os.environ["SAMPLES"] = os.path.join(top, "samples")

# The harness (beside this script) reads DIAPORAMA and SAMPLES as it is
# imported.
from harness import oracle, show_process, x11
from harness.oracle import BMP, PCX

show_process.check_environment()
server = x11.XServer(640, 480)
folder = show_process.picture_folder({PCX: PCX, BMP: BMP})
try:
    with x11.Show(server, folder) as show:
        for name in (PCX, BMP):
            show.wait_for(server.expect(oracle.sample(name)))
            path = os.path.join(output, os.path.splitext(name)[0] + ".png")
            server.screenshot().convert("RGB").save(path, optimize=True)
            print(path)
            server.type("space")
        show.finish()
finally:
    shutil.rmtree(folder, True)
    server.close()
