# The two set-up commands of the README, and the steps they are made of.
JOBS ?= $(shell nproc)

.PHONY: deps configure build run gui test test-release test-sanitize format-check bench format clean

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

test: format-check test-release test-sanitize

test-release: build
	ctest --preset release -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

bench: build
	@for program in build/release/bench/*Bench; do echo "== $$program"; $$program || exit 1; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

# The sources must be formatted as the checked-in .clang-format says (clang-format 14).
format-check:
	@command -v clang-format >/dev/null || { echo "format-check: clang-format is missing" >&2; exit 1; }
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build out
