# Front door for newcomers and CI.  CMake does the real work.
#   make demo     Release build of the library and xq in build-demo/ (no test
#                 libraries needed), then run the demo job
#   make install  install that build under PREFIX (default /usr/local)
#   make test     every test: Release build in build/ (with the constant-time
#                 check of tests/ct under valgrind memcheck), then ASan+UBSan
#                 build in build-asan/, the fast test programs under memcheck,
#                 the thread test under ThreadSanitizer (build-tsan/), a
#                 fixed-length replay of the fuzz corpora (build-fuzz/, clang),
#                 then the Windows DLL under Wine when the cross tools are
#                 present; a pass that finds no tests fails
#   make fuzz     every fuzz target for SECONDS seconds each (default 60), growing
#                 its corpus in build-fuzz/corpus/; findings in build-fuzz/findings/
#   make bench    benchmarks against OpenSSL (Release, build-bench/)
#   make windows  the 32-bit XQ32.dll in build-win32/; make install-windows
#                 installs it under PREFIX
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
CTEST ?= ctest
SHELL := /bin/bash
VALGRIND ?= valgrind
FUZZ_CXX ?= clang++
FUZZ_CC ?= clang
SECONDS ?= 60
# Inputs per target in make test's replay: the committed corpus, then
# mutations from a fixed seed, so the work is the same on every machine.
FUZZ_REPLAY_RUNS ?= 3000

# Labels the sanitizer pass leaves out: the slow tests, and the stack scan
# (tests/stackscan), which reads its own thread's stack and would see the
# sanitizer's redzones and fake frames instead of the library's.
ASAN_SKIP_LABELS = slow|stackscan

.PHONY: demo demo-build install install-windows test test-release test-asan test-valgrind \
        test-tsan test-fuzz test-windows fuzz fuzz-build bench windows clean
PREFIX ?= /usr/local

demo: demo-build
	./build-demo/xq demo

# The library and xq only: tests and benchmarks are not configured, so
# neither GoogleTest nor OpenSSL is needed.
demo-build:
	$(CMAKE) -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DXQ_TESTS=OFF -DXQ_BENCH=OFF
	$(CMAKE) --build build-demo -j $(JOBS) --target xq32 xq

install: demo-build
	$(CMAKE) --install build-demo --prefix "$(PREFIX)"

install-windows: windows
	$(CMAKE) --install build-win32 --prefix "$(PREFIX)"

test: test-release test-asan test-valgrind test-tsan test-fuzz test-windows

test-release:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release -DXQ_TESTS=ON
	$(CMAKE) --build build -j $(JOBS)
	$(CTEST) --test-dir build --output-on-failure --no-tests=error -j $(JOBS)

test-asan:
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXQ_SANITIZE=ON -DXQ_TESTS=ON
	$(CMAKE) --build build-asan -j $(JOBS)
	$(CTEST) --test-dir build-asan --output-on-failure --no-tests=error -j $(JOBS) -LE '$(ASAN_SKIP_LABELS)'

# Every fast test program of the Release build once under memcheck (the
# slow-labelled programs stay out, and test_ct, which CTest already runs
# under memcheck), two at a time; any report fails the run.
test-valgrind: test-release
	@command -v $(VALGRIND) >/dev/null 2>&1 || { echo "test-valgrind: valgrind not found"; exit 1; }
	@ls build/test_* | grep -vE '_slow$$|test_stackscan$$|test_ct$$|\.valgrind\.log$$' | xargs -P $(JOBS) -I{} sh -c \
	  '$(VALGRIND) -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
	     {} --gtest_brief=1 >{}.valgrind.log 2>&1 \
	   && echo "valgrind: {} clean" || { cat {}.valgrind.log; echo "valgrind: {} FAILED"; exit 255; }'

# tests/threads under ThreadSanitizer, in its own build folder.
test-tsan:
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXQ_TSAN=ON
	$(CMAKE) --build build-tsan -j $(JOBS) --target test_threads
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./build-tsan/test_threads --gtest_brief=1

# The fuzz targets, built with clang in build-fuzz/.
fuzz-build:
	CC=$(FUZZ_CC) CXX=$(FUZZ_CXX) $(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DXQ_FUZZ=ON -DXQ_TESTS=OFF
	$(CMAKE) --build build-fuzz -j $(JOBS) --target fuzz_targets

# Each target over its committed corpus plus FUZZ_REPLAY_RUNS inputs in all;
# new inputs go to a scratch folder, never into fuzz/corpus/.
test-fuzz:
	@if command -v $(FUZZ_CXX) >/dev/null 2>&1; then \
	  $(MAKE) fuzz-build && for t in build-fuzz/fuzz_*; do \
	    [ -x "$$t" ] || continue; name=$${t#build-fuzz/fuzz_}; \
	    rm -rf build-fuzz/replay/$$name && mkdir -p build-fuzz/replay/$$name fuzz/corpus/$$name && \
	    echo "== replay $$t" && \
	    "$$t" -seed=1 -runs=$(FUZZ_REPLAY_RUNS) -artifact_prefix=build-fuzz/replay/$$name- \
	      -print_final_stats=1 build-fuzz/replay/$$name fuzz/corpus/$$name 2>&1 \
	      | grep -E "^(Done|stat::number_of_executed_units)|ERROR|model check|SUMMARY" ; \
	    [ $${PIPESTATUS[0]} -eq 0 ] || exit 1; \
	  done; \
	else \
	  echo "test-fuzz: $(FUZZ_CXX) not found; skipped"; \
	fi

# Every target for SECONDS seconds, growing build-fuzz/corpus/<family> from
# the committed seeds; a finding stops the run and is kept in
# build-fuzz/findings/.
fuzz: fuzz-build
	@mkdir -p build-fuzz/findings
	@for t in build-fuzz/fuzz_*; do \
	  [ -x "$$t" ] || continue; name=$${t#build-fuzz/fuzz_}; \
	  mkdir -p build-fuzz/corpus/$$name fuzz/corpus/$$name; \
	  echo "== $$t for $(SECONDS) s"; \
	  "$$t" -max_total_time=$(SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/findings/$$name- \
	    build-fuzz/corpus/$$name fuzz/corpus/$$name 2>&1 \
	    | grep -vE "^(#|INFO:|\"|.NEW_FUNC)" ; \
	  [ $${PIPESTATUS[0]} -eq 0 ] || exit 1; \
	done

test-windows:
	@if command -v i686-w64-mingw32-g++ >/dev/null 2>&1 && command -v wine >/dev/null 2>&1 \
	    && [ -f cmake/mingw-i686.cmake ]; then \
	  $(MAKE) windows && $(CTEST) --test-dir build-win32 --output-on-failure --no-tests=error -j $(JOBS); \
	else \
	  echo "test-windows: mingw-w64 i686 cross compiler or wine not found; skipped"; \
	fi

windows:
	$(CMAKE) -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release -DXQ_TESTS=ON
	$(CMAKE) --build build-win32 -j $(JOBS)

bench:
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DXQ_BENCH=ON -DXQ_TESTS=OFF
	$(CMAKE) --build build-bench -j $(JOBS)
	@for b in build-bench/bench_*; do [ -x "$$b" ] || continue; [ "$$b" = build-bench/bench_ratios ] && continue; \
	  echo "== $$b"; "$$b" || exit 1; done
	@echo "== summary: XQ32 next to OpenSSL, interleaved, median of per-repetition ratios"
	build-bench/bench_ratios

clean:
	rm -rf build build-demo build-asan build-bench build-win32 build-tsan build-fuzz
