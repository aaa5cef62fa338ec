"""Debian's kernel for the virtual machines of the console tests, unpacked
into a folder of the build, never installed: the newest 6.1 kernel for
64-bit PCs that apt can download, its modules' dependencies worked out by
depmod. Once there, it stays for the next runs.

Usage: kernel.py FOLDER
Leaves FOLDER/vmlinuz, FOLDER/lib/modules/VERSION (with modules.dep) and
FOLDER/version.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

PACKAGE = re.compile(r"^linux-image-(6\.1\.[0-9]+-[0-9]+|6\.1\.0-[0-9]+)-amd64$")


def version_key(version):
    return [int(part) for part in re.findall(r"[0-9]+", version)]


def candidates():
    """The 6.1 kernels for 64-bit PCs that apt knows of, newest first."""
    listing = subprocess.run(["apt-cache", "search", "--names-only", r"^linux-image-6\.1\..*-amd64$"],
                             capture_output=True, text=True, check=True).stdout
    versions = []
    for line in listing.splitlines():
        name = line.split(" - ")[0].strip()
        match = PACKAGE.match(name)
        if match:
            versions.append(match.group(1))
    return sorted(set(versions), key=version_key, reverse=True)


def depmod():
    for folder in ("", "/usr/sbin", "/sbin"):
        path = shutil.which("depmod", path=folder or None)
        if path:
            return path
    raise RuntimeError("depmod not found (Debian package kmod)")


def fetch(folder):
    versions = candidates()
    if not versions:
        raise RuntimeError("apt knows of no linux-image-6.1.*-amd64 (apt-get update?)")
    with tempfile.TemporaryDirectory(dir=os.path.dirname(folder) or ".") as work:
        # Readable by apt's own user, which downloads where it can.
        os.chmod(work, 0o755)
        for version in versions:
            name = f"linux-image-{version}-amd64"
            if subprocess.run(["apt-get", "download", name], cwd=work).returncode == 0:
                break
        else:
            raise RuntimeError(f"apt-get download fetched none of {versions}")
        package = glob.glob(os.path.join(work, f"{name}_*.deb"))[0]
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", package, root], check=True)
        release = f"{version}-amd64"
        subprocess.run([depmod(), "-b", root, release], check=True)
        unpacked = os.path.join(work, "kernel")
        os.makedirs(unpacked)
        shutil.move(os.path.join(root, "boot", f"vmlinuz-{release}"), os.path.join(unpacked, "vmlinuz"))
        os.makedirs(os.path.join(unpacked, "lib", "modules"))
        shutil.move(os.path.join(root, "lib", "modules", release), os.path.join(unpacked, "lib", "modules", release))
        with open(os.path.join(unpacked, "version"), "w") as stamp:
            stamp.write(release + "\n")
        # Whole or not at all: a folder half made by a run that was
        # stopped would be taken for a kernel by the next.
        shutil.rmtree(folder, ignore_errors=True)
        os.rename(unpacked, folder)


def main(folder):
    folder = os.path.abspath(folder)
    if os.path.isfile(os.path.join(folder, "version")):
        print("kernel", open(os.path.join(folder, "version")).read().strip(), "already in", folder)
        return 0
    os.makedirs(os.path.dirname(folder), exist_ok=True)
    fetch(folder)
    print("kernel", open(os.path.join(folder, "version")).read().strip(), "unpacked in", folder)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
