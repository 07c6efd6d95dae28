# Front door for building, running and testing KESTA.
#   make run           build the release preset and start KESTA
#   make test          build with sanitizers and warnings as errors, run every test
#   make bench         build the release preset and run the benchmarks
#   make fuzz          build the fuzz targets with clang/libFuzzer, run each for FUZZ_SECONDS
#   make screenshots   write PNG pictures of the windows into build/screenshots/
#   make format-check  check the sources against .clang-format
#   make install       build the release preset and install it below PREFIX (default /usr/local)
#   make package       build the release preset and a .deb of it in build/release/
#   make lint          run clang-tidy (.clang-tidy) over the project's sources
#   make windows-check cross-compile the replay reader and its tests for Windows, run them under Wine
SHELL := /bin/bash
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests fuzz bench -name '*.cpp' -o -name '*.h')

.PHONY: deps run test bench fuzz screenshots format format-check lint clean install package windows-check

deps:
	@bash scripts/install-deps.sh

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target KESTA
	./build/release/src/app/KESTA

test: deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target kesta_bench
	./build/release/bench/kesta_bench

fuzz: deps
	CC=clang CXX=clang++ cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)

screenshots: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target kesta_Screenshots kesta_WindowScreenshots kesta_DialogScreenshots gui_ContextMenu
	mkdir -p build/screenshots
	for p in Screenshots WindowScreenshots DialogScreenshots; do \
	  QT_QPA_PLATFORM=offscreen ./build/release/tests/gui/kesta_$$p build/screenshots || exit 1; done
	KESTA_SCREENSHOT_DIR=build/screenshots QT_QPA_PLATFORM=offscreen ./build/release/tests/gui/gui_ContextMenu \
	  fileActionsFollowTheSelection folderActions

format:
	clang-format -i $(SOURCES)

format-check: deps
	clang-format --dry-run --Werror $(SOURCES)

install:
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target KESTA kesta-cli
	cmake --install build/release --prefix "$(PREFIX)"

package: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target KESTA kesta-cli
	cd build/release && cpack -G DEB
	@ls build/release/kesta_*.deb

# The sources of the project only: the build folder's generated moc files also sit under a src/ folder.
lint: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	run-clang-tidy -quiet -j $(JOBS) -p build/dev '^$(CURDIR)/(src|bench|fuzz|tests)/.*\.cpp$$'

windows-check: deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	bash scripts/windows-check.sh build/windows ../shared/corpus

clean:
	rm -rf build
