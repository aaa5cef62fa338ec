# make run: the show on the sample pictures.   make test: every test.
# make bench: speed and footprint against the show's peers, as one table.
BUILD := build
JOBS := $(shell nproc)

RUN_PACKAGES := cmake g++ make pkg-config libsdl2-dev
TEST_PACKAGES := $(RUN_PACKAGES) googletest libgtest-dev clang-tidy xvfb xauth \
	python3 python3-pil python3-xlib imagemagick
BENCH_BUILD := build-bench
BENCH_PACKAGES := $(RUN_PACKAGES) libbenchmark-dev libsdl2-image-dev libx11-dev feh xvfb \
	python3 python3-pil

.PHONY: run test build bench clean

# The show needs none of the tests' packages.
run:
	@tools/install-packages $(RUN_PACKAGES)
	@$(MAKE) --no-print-directory build TESTING=OFF
	cd samples && ../$(BUILD)/diaporama

test:
	@tools/install-packages $(TEST_PACKAGES)
	@$(MAKE) --no-print-directory build TESTING=ON
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Release, in a build folder of its own; the figures are printed, not
# checked.
bench:
	@tools/install-packages $(BENCH_PACKAGES)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	/usr/bin/python3 bench/report.py $(BENCH_BUILD) samples

TESTING ?= ON
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(TESTING) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD)
