# make run: the show on the sample pictures.   make test: every test.
# make bench: speed and footprint against the show's peers, as one table.
BUILD := build
JOBS := $(shell nproc)

RUN_PACKAGES := cmake g++ make pkg-config libchafa-dev libglib2.0-dev libxkbcommon-dev libxkbcommon-x11-dev \
	libxcb1-dev libxcb-render0-dev libxcb-randr0-dev libxcb-xkb-dev libx11-data \
	libwayland-dev libwayland-bin wayland-protocols
# clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES := $(RUN_PACKAGES) clang libclang-rt-dev
TEST_PACKAGES := $(RUN_PACKAGES) googletest libgtest-dev clang-tidy xvfb xauth \
	python3 python3-pil python3-xlib imagemagick tmux screen util-linux xkb-data sway grim wtype \
	kitty mlterm libgl1 libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core binutils x11-xserver-utils \
	openbox tint2 xfwm4 xfce4-panel mutter kwin-x11 dbus dbus-x11 $(FUZZ_PACKAGES)
# make deb: the Debian package, built by Debian's tools in build-deb/; the
# tests also check it with lintian and hardening-check, read its manual page
# and install it into a throwaway root.
DEB_BUILD := build-deb
DEB_PACKAGES := $(RUN_PACKAGES) dpkg-dev debhelper
DEB_TEST_PACKAGES := $(DEB_PACKAGES) lintian devscripts man-db groff-base apt
TEST_PACKAGES += $(DEB_TEST_PACKAGES)
# DIAPO.COM: clang's 16-bit code, linked by ld.lld; run and checked in
# DOSBox, its start-up in Bochs.
DOS_PACKAGES := cmake make clang lld llvm
DOS_TEST_PACKAGES := $(DOS_PACKAGES) dosbox xdotool xvfb xauth bochs bochs-x bochsbios vgabios python3-pil
TEST_PACKAGES += $(DOS_TEST_PACKAGES)
# The Wayland window under desktops' and kiosks' compositors, nested in Xvfb.
WAYLAND_DESKTOP_PACKAGES := kwin-wayland weston cage xdotool
TEST_PACKAGES += $(WAYLAND_DESKTOP_PACKAGES)
# The image viewers that the Wayland window is measured against.
WAYLAND_BENCH_PACKAGES := imv swayimg
# The window managers the X11 window is tried under, beside those above.
X11_DESKTOP_PACKAGES := awesome i3 bspwm icewm fluxbox xwayland xdotool x11-utils iproute2
TEST_PACKAGES += $(X11_DESKTOP_PACKAGES)
BENCH_BUILD := build-bench
BENCH_PACKAGES := $(RUN_PACKAGES) libbenchmark-dev libsdl2-dev libsdl2-image-dev libx11-dev feh xvfb xauth \
	sway grim \
	python3 python3-pil
# The chafa command: the terminal drawing's peer.
TERMINAL_BENCH_PACKAGES := chafa
BENCH_PACKAGES += $(TERMINAL_BENCH_PACKAGES)
BENCH_PACKAGES += $(WAYLAND_BENCH_PACKAGES)

.PHONY: run test build bench clean fuzz deb web

# The show needs none of the tests' packages.
run:
	@tools/install-packages $(RUN_PACKAGES)
	@$(MAKE) --no-print-directory build TESTING=OFF
	cd samples && ../$(BUILD)/diaporama

# Every test, then the unit tests and the memory checks of whole shows
# again in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test:
	@tools/install-packages $(TEST_PACKAGES)
	@$(MAKE) --no-print-directory build TESTING=ON
	@$(MAKE) --no-print-directory web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory build BUILD=$(BUILD)-sanitize TESTING=ON SANITIZE=ON
	cd $(BUILD)-sanitize && ctest --output-on-failure -j $(JOBS) -L 'unit|memory'
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=10
	tools/lint $(FUZZ_BUILD) tests/fuzz

# Release, in a build folder of its own; the figures are printed, not
# checked.
bench:
	@tools/install-packages $(BENCH_PACKAGES) $(DEB_PACKAGES)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@$(MAKE) --no-print-directory deb
	@$(MAKE) --no-print-directory web
	/usr/bin/python3 bench/report.py $(BENCH_BUILD) samples --web $(WEB_BUILD) \
		--package $(DEB_BUILD)/diaporama_$$(dpkg-parsechangelog -S Version)_$$(dpkg --print-architecture).deb

deb:
	@tools/install-packages $(DEB_PACKAGES)
	tools/build-deb $(DEB_BUILD)

TESTING ?= ON
SANITIZE ?= OFF
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(TESTING) \
		-DSANITIZE=$(SANITIZE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# make fuzz: each loader's fuzz target for FUZZ_SECONDS seconds (both at
# once), built with clang and the sanitizers in its own folder.
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 180
fuzz:
	@tools/install-packages $(FUZZ_PACKAGES)
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DBUILD_TESTING=OFF -DFUZZING=ON >/dev/null
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	tests/fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# make dos: DIAPO.COM for the real PC under DOS, in a build folder and a
# CMake configuration of its own.
DOS_BUILD := build-dos
.PHONY: dos
dos:
	@tools/install-packages $(DOS_PACKAGES)
	cmake -S . -B $(DOS_BUILD) -DCMAKE_TOOLCHAIN_FILE=platform/dos/toolchain.cmake >/dev/null
	cmake --build $(DOS_BUILD)
	@ls -l $(DOS_BUILD)/DIAPO.COM

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(FUZZ_BUILD) $(BENCH_BUILD) $(DEB_BUILD) $(DOS_BUILD) $(WEB_BUILD)

# make web: the show as a web page in $(WEB_BUILD) (index.html and
# diaporama.wasm), with Debian's emscripten; serve the folder with the two
# pictures beside them. Debian's emscripten finds Debian's node modules and
# its Python only when told.
WEB_BUILD := build-web
WEB_PACKAGES := emscripten node-terser
# The page's tests: the browsers, driven over their protocols; its bench:
# Chromium.
TEST_PACKAGES += $(WEB_PACKAGES) chromium-headless-shell firefox-esr python3-websockets
BENCH_PACKAGES += chromium-headless-shell python3-websockets
web: export NODE_PATH := /usr/share/nodejs
web: export EMSDK_PYTHON := /usr/bin/python3
web:
	@tools/install-packages $(WEB_PACKAGES)
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(WEB_BUILD) -j $(JOBS)
