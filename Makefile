# The two set-up commands of the README, and the steps they are made of.
JOBS ?= $(shell nproc)

.PHONY: deps configure build run gui test test-release test-sanitize format-check bench format clean
.PHONY: fuzz test-fuzz test-clang test-tsan test-kill-loop package install

deps:
	@scripts/install-deps

configure: deps
	cmake --preset release

build: configure
	cmake --build --preset release -j $(JOBS)

# Renders the default example in out/cornell, so that the repository stays clean, and writes its
# picture. A copy that still matches the example continues where an interrupted run stopped; one
# that does not is rendered afresh.
CLI := build/release/src/cli/lumicorder2-cli

run: configure
	cmake --build --preset release --target lumicorder2-cli -j $(JOBS)
	@for file in examples/cornell/*; do \
	    cmp -s "$$file" "out/cornell/$${file##*/}" || { rm -rf out/cornell; break; }; \
	done
	@mkdir -p out/cornell
	cp -R examples/cornell/. out/cornell/
	$(CLI) render out/cornell/cornell --output out/cornell/cornell.srgb.png
	@echo "the picture: $(CURDIR)/out/cornell/cornell.srgb.png"

# Builds the desktop program and starts it in out/, where it keeps its log. Choose a scene or
# options file with "start" (examples/cornell holds the default example).
GUI := build/release/src/platform_ui/lumicorder2

gui: configure
	cmake --build --preset release --target lumicorder2 -j $(JOBS)
	@mkdir -p out
	cd out && ../$(GUI)

# The release suite, the AddressSanitizer and UndefinedBehaviorSanitizer suite, the clang build
# with its suite, ThreadSanitizer over the threaded folders, 30 seconds of each fuzz program and a
# short kill loop.
test: format-check test-release test-sanitize test-clang test-tsan test-fuzz test-kill-loop

test-release: build
	ctest --preset release -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

bench: build
	@for program in build/release/bench/*Bench; do echo "== $$program"; $$program || exit 1; done

format:
	$(CLANG_FORMAT) -i $$(git ls-files '*.cpp' '*.hpp')

# The sources must be formatted as the checked-in .clang-format says, by clang-format 14: other
# versions format some constructs differently, so the check refuses them rather than disagree.
CLANG_FORMAT_VERSION := 14
CLANG_FORMAT := $(shell command -v clang-format-$(CLANG_FORMAT_VERSION) || command -v clang-format)

format-check:
	@test -n "$(CLANG_FORMAT)" || { echo "format-check: clang-format $(CLANG_FORMAT_VERSION) is missing (scripts/install-deps installs it)" >&2; exit 1; }
	@$(CLANG_FORMAT) --version | grep -q "version $(CLANG_FORMAT_VERSION)\." || { \
	    echo "format-check: needs clang-format $(CLANG_FORMAT_VERSION), found: $$($(CLANG_FORMAT) --version)" >&2; exit 1; }
	$(CLANG_FORMAT) --dry-run -Werror $$(git ls-files '*.cpp' '*.hpp')

# The whole tree and its tests built with clang 14.
test-clang: deps
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

# ThreadSanitizer over the folders with threads (utility, control, transport, platform,
# platform_ui); the frame's rows run on the project's own threads there, which TSan sees
# (LUMICORDER2_OWN_THREADS), and scripts/tsan.supp says what is suppressed and why.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The libFuzzer programs, one per reader (fuzz/): each FUZZ_SECONDS seconds in `make fuzz`, 30
# seconds in `make test`, all at once.
FUZZ_SECONDS ?= 300

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/run-fuzz $(FUZZ_SECONDS)

test-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/run-fuzz 30

# SIGKILL at random moments of a render with a save every second (KILLS of them), then the full
# disk and read-only folder checks (scripts/kill-loop).
KILLS ?= 10

test-kill-loop: build
	scripts/kill-loop --kills $(KILLS) --cli $(CLI)

# The Debian package of the release build, in build/release (lumicorder2_VERSION_ARCH.deb).
package: build
	cd build/release && cpack -G DEB

# Installs the release build (PREFIX, default /usr/local; DESTDIR for a staged installation).
PREFIX ?= /usr/local

install: build
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build out
