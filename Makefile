# make run: the show on the sample pictures.   make test: every test.
# make bench: speed and footprint against the show's peers, as one table.
# The build configurations are CMakePresets.json's; this file installs what
# each needs and calls them.
JOBS := $(shell nproc)

# The Debian packages that each target needs, in one place.
# The console room's library, libdrm (the kernel's mode setting).
DRM_PACKAGES := libdrm-dev
RUN_PACKAGES := cmake g++ make pkg-config libchafa-dev libglib2.0-dev libxkbcommon-dev libxkbcommon-x11-dev \
	libxcb1-dev libxcb-render0-dev libxcb-randr0-dev libxcb-xkb-dev libx11-data \
	libwayland-dev libwayland-bin wayland-protocols libdecor-0-dev $(DRM_PACKAGES)
# clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES := $(RUN_PACKAGES) clang libclang-rt-dev
# The Debian package, and the tools that check it (lintian, hardening-check,
# its manual page, a throwaway root).
DEB_PACKAGES := $(RUN_PACKAGES) dpkg-dev debhelper
DEB_TEST_PACKAGES := $(DEB_PACKAGES) lintian devscripts man-db groff-base apt
# DIAPO.COM: clang's 16-bit code, linked by ld.lld; run in DOSBox and Bochs.
DOS_PACKAGES := cmake make clang lld llvm
DOS_TEST_PACKAGES := $(DOS_PACKAGES) dosbox xdotool xvfb xauth bochs bochs-x bochsbios vgabios python3-pil
# diaporama.exe: mingw-w64's cross compiler (its posix threads); run under
# Wine (a 64-bit prefix needs no i386 packages), under openbox for its
# window's title bar.
WINDOWS_PACKAGES := cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
WINDOWS_TEST_PACKAGES := $(WINDOWS_PACKAGES) wine wine64 xvfb xauth xdotool openbox python3-xlib python3-pil
# The web page, with Debian's emscripten; its tests drive the browsers over
# their protocols.
WEB_PACKAGES := emscripten node-terser
WEB_TEST_PACKAGES := $(WEB_PACKAGES) chromium-headless-shell firefox-esr python3-websockets
# The windows under X servers and the window managers they are tried under.
X11_TEST_PACKAGES := xvfb xauth python3-xlib python3-numpy x11-xserver-utils x11-utils xdotool xwayland iproute2 dbus dbus-x11 \
	openbox tint2 xfwm4 xfce4-panel mutter kwin-x11 awesome i3 bspwm icewm fluxbox jwm herbstluftwm
# The Wayland window under compositors, headless or nested in Xvfb; mutter
# headless read back through its screen cast (PipeWire, GStreamer).
WAYLAND_TEST_PACKAGES := sway grim wtype kwin-wayland weston cage libdecor-0-plugin-1-cairo \
	pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-good python3-gi
# The terminal room in multiplexers and terminal emulators.
TERMINAL_TEST_PACKAGES := tmux screen util-linux kitty mlterm libgl1 libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core
# The console room in virtual machines: QEMU, the initramfs's busybox and
# cpio, depmod for the kernel's modules (the kernel itself is downloaded
# into the build folder, never installed), the screens compared.
VM_TEST_PACKAGES := qemu-system-x86 busybox-static cpio kmod python3-numpy python3-pil
# The unit tests, the decoders compared, the linters.
CHECK_PACKAGES := googletest libgtest-dev python3 python3-pil imagemagick xkb-data binutils \
	clang-tidy clang-format pyflakes3 shellcheck
TEST_PACKAGES := $(sort $(RUN_PACKAGES) $(CHECK_PACKAGES) $(FUZZ_PACKAGES) $(DEB_TEST_PACKAGES) $(DOS_TEST_PACKAGES) \
	$(WEB_TEST_PACKAGES) $(X11_TEST_PACKAGES) $(WAYLAND_TEST_PACKAGES) $(TERMINAL_TEST_PACKAGES) $(VM_TEST_PACKAGES) \
	$(WINDOWS_TEST_PACKAGES))
# The show's peers and floors: SDL_image, feh, imv, swayimg, the chafa
# command, Chromium; the X11 screen read back through DAMAGE and MIT-SHM;
# fbi on the console of the tests' virtual machine, with the fonts it opens;
# the Windows program's floor under Wine.
BENCH_PACKAGES := $(sort $(RUN_PACKAGES) $(DEB_PACKAGES) $(WEB_PACKAGES) $(WINDOWS_TEST_PACKAGES) \
	libbenchmark-dev libsdl2-dev libsdl2-image-dev \
	libx11-dev libxext-dev libxdamage-dev feh xvfb xauth sway python3 python3-pil chafa imv swayimg \
	chromium-headless-shell python3-websockets procps $(VM_TEST_PACKAGES) fbi fonts-dejavu-core)

DEB_BUILD := build-deb
WEB_BUILD := build-web
WEB_TREE := build-web-tree
FUZZ_BUILD := build-fuzz
DOS_BUILD := build-dos
WINDOWS_BUILD := build-windows
FUZZ_SECONDS ?= 180

.PHONY: run test build bench clean fuzz deb web dos windows

# The show needs none of the tests' packages.
run:
	@tools/install-packages $(RUN_PACKAGES)
	@$(MAKE) --no-print-directory build PRESET=run
	cd samples && ../build/diaporama

# Every test, then the unit tests and the memory checks of whole shows
# again in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test:
	@tools/install-packages $(TEST_PACKAGES)
	@$(MAKE) --no-print-directory build PRESET=dev
	@$(MAKE) --no-print-directory web
	@$(MAKE) --no-print-directory windows
	ctest --preset dev -j $(JOBS)
	@$(MAKE) --no-print-directory build PRESET=sanitize
	ctest --preset sanitize -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=10
	tools/lint $(FUZZ_BUILD) tests/fuzz

# One configuration of CMakePresets.json, configured and built.
PRESET ?= dev
build:
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

# Release, in a build folder of its own; the figures are printed, not
# checked, and written into docs/performance.md. A loader slower than 1.2
# times its stream floor fails it, once everything is written.
bench:
	@tools/install-packages $(BENCH_PACKAGES)
	@$(MAKE) --no-print-directory build PRESET=bench
	@$(MAKE) --no-print-directory deb
	@$(MAKE) --no-print-directory web
	@$(MAKE) --no-print-directory build PRESET=windows-bench
	/usr/bin/python3 bench/report.py build-bench samples --web $(WEB_BUILD) --windows build-bench-windows \
		--page docs/performance.md \
		--package $(DEB_BUILD)/diaporama_$$(dpkg-parsechangelog -S Version)_$$(dpkg --print-architecture).deb

# make deb: the Debian package, built by Debian's tools in $(DEB_BUILD).
deb:
	@tools/install-packages $(DEB_PACKAGES)
	tools/build-deb $(DEB_BUILD)

# make fuzz: each loader's fuzz target for FUZZ_SECONDS seconds (both at
# once), built with clang and the sanitizers in its own folder.
fuzz:
	@tools/install-packages $(FUZZ_PACKAGES)
	@$(MAKE) --no-print-directory build PRESET=fuzz
	tests/fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# make windows: diaporama.exe, the Windows program, one file.
windows:
	@tools/install-packages $(WINDOWS_PACKAGES)
	@$(MAKE) --no-print-directory build PRESET=windows
	@ls -l $(WINDOWS_BUILD)/diaporama.exe

# make dos: DIAPO.COM for the real PC under DOS.
dos:
	@tools/install-packages $(DOS_PACKAGES)
	@$(MAKE) --no-print-directory build PRESET=dos
	@ls -l $(DOS_BUILD)/DIAPO.COM

# make web: the show as a web page in $(WEB_BUILD), its three files alone
# (index.html, diaporama.js, diaporama.wasm); serve the folder with the two
# pictures beside them. The build tree is $(WEB_TREE); a $(WEB_BUILD) that
# is a build tree of before goes first. Debian's emscripten finds Debian's
# node modules and its Python only when told.
web: export NODE_PATH := /usr/share/nodejs
web: export EMSDK_PYTHON := /usr/bin/python3
web:
	@tools/install-packages $(WEB_PACKAGES)
	@if [ -f $(WEB_BUILD)/CMakeCache.txt ]; then rm -rf $(WEB_BUILD); fi
	emcmake cmake --preset web -B $(WEB_TREE) -DWEB_PAGE_DIR=$(abspath $(WEB_BUILD)) >/dev/null
	cmake --build $(WEB_TREE) -j $(JOBS)

clean:
	rm -rf build build-sanitize build-bench build-bench-windows $(FUZZ_BUILD) $(DEB_BUILD) $(DOS_BUILD) $(WEB_BUILD) \
		$(WEB_TREE) $(WINDOWS_BUILD)
