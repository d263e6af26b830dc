#!/usr/bin/env bash
# The check of the shipped programs (scripts/check-shipped) sees each kind of test machinery: run
# on a program that holds it (host/tests/shipped_check_probe.cpp), with the test libraries and
# without them, it fails and names the scripted user, the synthetic input, a test double and a
# test hook, a test header's inline member and template instance the program defines itself, an
# inline double in a namespace the program shares, the points' watch of the tests, the test
# libraries' own code and a test framework's shared library; run on a clean program without test
# libraries, it passes and says what it looked at.
#   check_shipped_test.sh <probe program> <clean program> [test library ...]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
probe=$1 clean=$2
shift 2
fail=0

expect_found() {  # what the run found, then the lines expected in it (each the start of a line)
  local out=$1 expected
  shift
  for expected in "$@"; do
    if ! grep -q -- "^$expected" <<<"$out"; then
      echo "the check did not report \"$expected\""
      fail=1
    fi
  done
  # The sanitizer runtime the probe holds is not test machinery.
  if grep -qE ': _*(asan|ubsan|sanitizer)' <<<"$out"; then
    echo "the check reported the sanitizer runtime's own symbols"
    fail=1
  fi
}

# Each the start of a line the check prints (a basic regular expression).
names=("platform/ui/testing/user.h: vt::ui::User::"
       "platform/sheet/testing/sheet_kit.h: vt::sheet::ScriptedPrompts::"
       "namespace of platform/ui/testing/[a-z_]*\\.\\(h\\|cpp\\): vt::ui::input::"
       "platform/ui/testing/simulator.h: vt::ui::testing::Simulator::"
       "platform/sheet/testing/sheet_kit.h: vt::sheet::RecordingAddIn::"
       "platform/ui/testing/desktop_double.cpp: vt::ui::setCursorPosForTests("
       "platform/ui/testing/layout_check.h: vt::ui::testing::LayoutCheck::"
       "platform/runtime/testing/expect_error.h: int vt::testkit::errorNumberOf<"
       "platform/runtime/testing/manual_clock.h: vt::ManualClock::setAdvancePerRead("
       "host/testing/inline_double.h: vt::olap::InlineServerDouble::answer("
       "platform/runtime/testing/point_watch.cpp: vt::testkit::watchPoints(")
for with in libraries none; do
  if [ "$with" = libraries ]; then
    out=$(bash "$root/scripts/check-shipped" "$probe" "$@" 2>&1)
  else
    out=$(bash "$root/scripts/check-shipped" "$probe" 2>&1)
  fi
  status=$?
  if [ "$status" -ne 1 ]; then
    echo "with $with: the check should have failed (status 1) on $probe, its status was $status:"
    head -40 <<<"$out"
    fail=1
    continue
  fi
  expect_found "$out" "${names[@]}" "test shared library: libQt6Test.so"
  if [ "$with" = libraries ]; then
    expect_found "$out" "test library libplatform_ui_testing.a: vt::ui::User::" \
                        "test library libplatform_runtime_testing.a: vt::testkit::watchPoints("
  elif grep -q '^test library ' <<<"$out"; then
    echo "without test libraries the check still reported a library's symbols"
    fail=1
  fi
  [ $fail -eq 0 ] || { echo "with $with:"; head -80 <<<"$out"; }
done

out=$(bash "$root/scripts/check-shipped" "$clean" 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! grep -q "holds no test machinery (.*names the testing/ folders define; no test library given" <<<"$out"; then
  echo "on $clean without test libraries the check should pass and say what it looked at; status $status:"
  head -20 <<<"$out"
  fail=1
fi
[ $fail -eq 0 ] || exit 1
echo "the check found each kind of test machinery in $probe, with the test libraries and without"
