# The two set-up commands of the README, and the steps they are made of.
JOBS ?= $(shell nproc)

.PHONY: deps configure build test test-release test-sanitize format-check bench format clean

deps:
	@scripts/install-deps

configure: deps
	cmake --preset release

build: configure
	cmake --build --preset release -j $(JOBS)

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
