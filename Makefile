# The user's two entry points. Each first installs what it needs (tools/bootstrap.sh).
#   make run    build and run valbench100 natively (in build/run, so that it and make test
#               never reconfigure each other's folder); its report goes to standard output
#   make test   every test: the native suite, the same under ASan and UBSan, the threads test
#               under TSan, a short run of each fuzz target, and the Windows suite under Wine
#   make fuzz   each fuzz target for FUZZ_SECONDS (default 60) seconds
#   make format rewrite every tracked C++ file as clang-format 14 writes it (make test checks it)
#   make lab-docs  docs/lab.md's lab table and docs/lab-*.svg again, from runs of this commit
#   make dist   the packages: build/native/dist/valbench_VERSION_amd64.deb,
#               build/win32/dist/valbench-VERSION-win32.zip, and the source tarball
#               build/native/dist/valbench-VERSION.tar.gz (VERSION: the one in CMakeLists.txt)

# A build that succeeds says little: no "Entering directory" for every make CMake starts.
MAKEFLAGS += --no-print-directory

FUZZ_SECONDS ?= 60

.PHONY: run test fuzz dist format lab-docs

run:
	tools/bootstrap.sh run
	cmake --preset native -B build/run -DBUILD_TESTING=OFF -DVALBENCH_TOOLS=OFF --log-level=WARNING
	cmake --build build/run
	build/run/bench/valbench100

test:
	tools/bootstrap.sh test
	cmake --workflow --preset native
	cmake --workflow --preset sanitize
	cmake --workflow --preset tsan
	cmake --workflow --preset fuzz
	cmake --workflow --preset win32

fuzz:
	tools/bootstrap.sh test
	cmake --preset fuzz
	cmake --build --preset fuzz
	for t in $$(tr ';' ' ' <build/fuzz/fuzz-targets.txt); do \
	  build/fuzz/tests/fuzz/fuzz_$$t build/fuzz/tests/fuzz/corpus/$$t tests/fuzz/seeds/$$t \
	    -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 || exit 1; \
	done

lab-docs:
	tools/bootstrap.sh test
	cmake --preset native
	cmake --build --preset native --target valbench-lab
	tools/lab_docs.sh

dist:
	tools/bootstrap.sh test
	cmake --workflow --preset dist-native
	cmake --workflow --preset dist-win32
	tools/make_tarball.sh . build/native/dist/valbench-$$(sed -n 's/^project(valbench VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt).tar.gz

format:
	clang-format-14 -i $$(git ls-files '*.cpp' '*.h')
