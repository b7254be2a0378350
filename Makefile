# make demo: set up, build, and run the main job (a recording of the test display).
# make test: set up, build, and run every test under Wine, against the 64-bit
#            and the 32-bit module.
# make build: set up and build only: the 64-bit tree in $(BUILD_DIR), the
#             32-bit tree in $(BUILD_DIR)/x86, the installer in dist/.
# make installer: set up and build the installer in dist/.
BUILD_DIR ?= build
X86_DIR = $(BUILD_DIR)/x86
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: setup configure build installer test demo clean

setup:
	scripts/setup-machine.sh

# The 32-bit tree first: the installer of the 64-bit tree packs its module.
configure: setup
	cmake -S . -B $(X86_DIR) $(CMAKE_FLAGS) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-i686.cmake
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DLUMAREN_X86_TREE=$(abspath $(X86_DIR))

build: configure
	cmake --build $(X86_DIR) -j$(JOBS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

installer: configure
	cmake --build $(X86_DIR) -j$(JOBS) --target LumarenScreenCapture
	cmake --build $(BUILD_DIR) -j$(JOBS) --target installer

# Both suites at once, each in a Wine session (prefix and display) of its own.
test: build
	scripts/test-both-trees $(BUILD_DIR) $(X86_DIR) $(JOBS)

demo: build
	scripts/demo.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) dist
