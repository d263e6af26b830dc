#!/usr/bin/env bash
# The check of the shipped program sees each kind of test machinery: run on a program that holds
# it (shipped_check_probe.cpp), it fails and names the scripted user, the synthetic input, a test
# double, a test hook, another symbol of the test libraries, a test header's inline member and
# template instance the program defines itself, the tests' definition of a function the program
# defines as a weak symbol, and a test framework's shared library.
#   shipped_check_test.sh <probe program> [test library ...]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(bash "$root/scripts/check-shipped" "$@" 2>&1)
status=$?
if [ "$status" -ne 1 ]; then
  echo "the check should have failed (status 1) on $1, its status was $status:"
  echo "$out" | head -40
  exit 1
fi
missing=0
for expected in "scripted user: vt::ui::User::" "scripted user: vt::sheet::ScriptedPrompts::" \
                "synthetic input: vt::ui::input::" "synthetic input: vt::ui::testing::Simulator" \
                "test double: vt::sheet::RecordingAddIn::" "test hook: vt::ui::setCursorPosForTests" \
                "test library: vt::ui::testing::LayoutCheck" \
                "test library: int vt::testkit::errorNumberOf<" \
                "test double: vt::ManualClock::setAdvancePerRead(" \
                "test library: vt::passPoint(" \
                "test shared library: libQt6Test.so"; do
  if ! grep -qF "$expected" <<<"$out"; then
    echo "the check did not report \"$expected\""
    missing=1
  fi
done
# The sanitizer runtime the probe holds is not test machinery.
if grep -qE ': _*(asan|ubsan|sanitizer)' <<<"$out"; then
  echo "the check reported the sanitizer runtime's own symbols"
  missing=1
fi
[ "$missing" -eq 0 ] || { echo "$out" | head -60; exit 1; }
echo "the check found each kind of test machinery in $1"
