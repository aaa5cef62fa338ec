# make run: the show on the sample pictures.   make test: every test.
BUILD := build
JOBS := $(shell nproc)

RUN_PACKAGES := cmake g++ make pkg-config libsdl2-dev
TEST_PACKAGES := $(RUN_PACKAGES) googletest libgtest-dev clang-tidy xvfb xauth \
	python3 python3-pil python3-xlib imagemagick

.PHONY: run test build clean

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
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory build BUILD=$(BUILD)-sanitize TESTING=ON SANITIZE=ON
	cd $(BUILD)-sanitize && ctest --output-on-failure -j $(JOBS) -L 'unit|memory'

TESTING ?= ON
SANITIZE ?= OFF
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(TESTING) \
		-DSANITIZE=$(SANITIZE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize
