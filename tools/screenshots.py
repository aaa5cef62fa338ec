#!/usr/bin/env python3
"""Screenshots of the show as it presents the sample pictures, for the
README: the real program in an Xvfb of 640 x 480, each picture grabbed from
the screen once it shows exactly what its file says.

    /usr/bin/python3 tools/screenshots.py [BUILD_FOLDER] [OUTPUT_FOLDER]

Needs Debian's Python with Pillow and python-xlib, and Xvfb.
"""
import os
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(top, "build")
output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(top, "docs")
os.environ["DIAPORAMA"] = os.path.join(build, "diaporama")
os.environ["SAMPLES"] = os.path.join(top, "samples")
sys.path.insert(0, os.path.join(top, "tests", "e2e"))

import shutil  # noqa: E402

import xshow  # noqa: E402

xshow.check_environment()
server = xshow.XServer(640, 480)
folder = xshow.picture_folder({xshow.PCX: xshow.PCX, xshow.BMP: xshow.BMP})
try:
    with xshow.Show(server, folder) as show:
        for name in (xshow.PCX, xshow.BMP):
            show.wait_for(server.expect(xshow.sample(name)))
            path = os.path.join(output, os.path.splitext(name)[0] + ".png")
            server.screenshot().convert("RGB").save(path, optimize=True)
            print(path)
            server.type("space")
        show.finish()
finally:
    shutil.rmtree(folder, True)
    server.close()
