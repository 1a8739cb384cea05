#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: formatting, the normal build
# with every test (the QEMU rig included), then the tests without the rig once more in an
# AddressSanitizer + UndefinedBehaviorSanitizer build, and the tests of the program's own threads
# (label "threads") in a ThreadSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

# The tests run as root: one that saved a file onto /dev/null would have replaced the machine's
# device with a regular file. Looked at before the tests and once more at the end, however they
# ended.
require_dev_null() {
  if [[ ! -c /dev/null ]]; then
    echo "test.sh: /dev/null is not a character device $1; a test or tool wrote over it" \
      "(restore it: rm -f /dev/null && mknod -m 666 /dev/null c 1 3)" >&2
    exit 1
  fi
}
require_dev_null "before the tests"
at_exit() {
  local status=$?
  require_dev_null "after the tests"
  exit "$status"
}
trap at_exit EXIT
scripts/deps.sh --with-vm
scripts/check_format.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVILLAR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" >/dev/null
cmake --build build-asan -j "$(nproc)"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE vm

# Only the test programs holding the "threads" tests are built. The death test that drops the
# process's capabilities is left out: under TSan its forked child does not end with none.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVILLAR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g -O1" >/dev/null
cmake --build build-tsan -j "$(nproc)" --target test_core test_realtime \
  test_realtime_bus test_backends test_qt test_stream test_record_session test_ui_analyzer_threads
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" \
  -L threads -E '^Capabilities\.'
