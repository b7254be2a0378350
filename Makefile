# make demo: set up, build, and run the main job (a recording of the test display).
# make test: set up, build, and run every test under Wine.
# make build: set up and build only (the installer in dist/ included).
# make installer: set up and build the installer in dist/.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: setup build installer test demo clean

setup:
	scripts/setup-machine.sh

build: setup
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

installer: setup
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target installer

test: build
	scripts/with-wine ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

demo: build
	scripts/demo.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) dist
