"""Debian's kernel for the virtual machines of the console's tests and
benchmark, unpacked into a folder of the build, never installed: the newest 6.1 kernel for
64-bit PCs that apt can download, its modules' dependencies worked out by
depmod. Once there, it stays for the next runs.

Usage: debian_kernel.py FOLDER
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

# Debian's 6.1 kernels for 64-bit PCs, signed or not (the same kernel and
# modules): the ABI's name, say 6.1.0-61.
PACKAGE = re.compile(r"^linux-image-(6\.1\.0-[0-9]+)-amd64(-unsigned)?$")


def version_key(version):
    return [int(part) for part in re.findall(r"[0-9]+", version)]


def candidates():
    """The packages of the 6.1 kernels for 64-bit PCs that apt knows of,
    newest first: (package, ABI name)."""
    listing = subprocess.run(["apt-cache", "search", "--names-only", r"^linux-image-6\.1\.0-.*-amd64"],
                             capture_output=True, text=True, check=True).stdout
    found = []
    for line in listing.splitlines():
        name = line.split(" - ")[0].strip()
        match = PACKAGE.match(name)
        if match:
            found.append((name, match.group(1)))
    return sorted(set(found), key=lambda package: (version_key(package[1]), package[0]), reverse=True)


def depmod():
    for folder in ("", "/usr/sbin", "/sbin"):
        path = shutil.which("depmod", path=folder or None)
        if path:
            return path
    raise RuntimeError("depmod not found (Debian package kmod)")


def fetch(folder):
    packages = candidates()
    if not packages:
        raise RuntimeError("apt knows of no linux-image-6.1.*-amd64 (apt-get update?)")
    with tempfile.TemporaryDirectory(dir=os.path.dirname(folder) or ".") as work:
        # Readable by apt's own user, which downloads where it can.
        os.chmod(work, 0o755)
        for name, version in packages:
            # apt's report on standard error: the standard output of a
            # benchmark is its table.
            if subprocess.run(["apt-get", "download", name], cwd=work, stdout=sys.stderr).returncode == 0:
                break
        else:
            raise RuntimeError(f"apt-get download fetched none of {[name for name, _ in packages]}")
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


def release_in(folder):
    """The kernel's release in `folder`, or None where there is none."""
    try:
        with open(os.path.join(folder, "version")) as stamp:
            return stamp.read().strip()
    except FileNotFoundError:
        return None


def main(folder):
    folder = os.path.abspath(folder)
    if release_in(folder):
        print("kernel", release_in(folder), "already in", folder)
        return 0
    os.makedirs(os.path.dirname(folder), exist_ok=True)
    fetch(folder)
    print("kernel", release_in(folder), "unpacked in", folder)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
