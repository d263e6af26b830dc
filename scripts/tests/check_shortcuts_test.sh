#!/usr/bin/env bash
# The check of the tests' shortcuts sees each kind: run on a tree whose one test file holds a line
# of each kind, it fails and names each line with its kind; a line of the list admits the line it
# names and no other of its kind; comments are not looked at. On the same tree with every line
# listed, it passes.
#   check_shortcuts_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/platform/ui/testing" "$tree/addin/tests"
list=$tree/platform/ui/testing/beside_the_window.txt
probe=$tree/addin/tests/probe_test.cpp

# "kind<TAB>line": one line of each kind, as a test would write it.
cases=(
  $'handler called by name\t    form.butOK_Click();'
  $'handler called by name\t    mnuOpenCube_Click();'
  $'event raised by the test\t    Q_EMIT editor->selectedMember(m);'
  $'event raised by the test\t    tree->NodeClick(node);'
  $'drag moved by code\t    ui::DragManager::drop();'
  $'value set on a control\t    box->setText(QStringLiteral("x"));'
  $'event sent to a widget\t    QCoreApplication::sendEvent(w, &e);'
  $'model-level person\t    sheet::Person person(app);'
  $'member tree driven by its calls\t    auto* t = qobject_cast<vendor::KDimTree*>(f.dimTree);'
  $'member tree driven by its calls\t    tree->pick({"[Region].[South]"});'
  $'member tree driven by its calls\t    EXPECT_TRUE(tree->raiseRightClick("[Region].[South]"));'
  $'member tree driven by its calls\t    EXPECT_EQ(tree->settingsLog().size(), 3);'
  $'control enabled by code\t    button("UP")->setEnabled(true);'
  $'current cell set by code\t    grid()->setCol(2);'
  $'current cell set by code\t    grid()->setRow(1);'
  $'selected or activated by code\t    ws->Range("D7")->Select();'
  $'selected or activated by code\t    sheetOf(book, "Data Entry")->Activate();'
  $'state set directly\t    shell().ignoreEvents = true;'
  $'state set directly\t    dataEntry().creatingSheet = true;'
  $'state set directly\t    de.useAllocation = true;'
  $'state set directly\t    menus->changesMade = false;'
  $'expanded in the model\t    member("France")->setExpanded(true);'
)
{
  echo "// A probe of every kind of shortcut; never built."
  echo "    // grid()->setCol(2); a comment is not looked at"
  for c in "${cases[@]}"; do echo "${c#*$'\t'}"; done
  echo '    grid->Range("B5")->setValue(999);'
  echo '    grid->Range("B6")->setValue(999);'
  echo '    EXPECT_TRUE(shell().ignoreEvents == false);'
} >"$probe"
printf '%s\t%s\t%s\n' 'addin/tests/probe_test.cpp' 'grid->Range\("B5"\)->setValue\(999\);' 'A stale value before the add-in draws.' >"$list"

out=$(bash "$root/scripts/check-shortcuts" "$tree" 2>&1)
status=$?
failed=0
if [ "$status" -ne 1 ]; then
  echo "the check should have failed (status 1), its status was $status"
  failed=1
fi
line=2
for c in "${cases[@]}"; do
  line=$((line + 1))
  expected="addin/tests/probe_test.cpp:$line: ${c%%$'\t'*}: ${c#*$'\t'}"
  if ! grep -qxF -- "$expected" <<<"$out"; then
    echo "the check did not report: $expected"
    failed=1
  fi
done
unlisted="addin/tests/probe_test.cpp:$((line + 2)): value set on a control:"
grep -qF -- "$unlisted" <<<"$out" || { echo "the listed line admitted another of its kind: $unlisted"; failed=1; }
for wrong in "probe_test.cpp:$((line + 1)):" "probe_test.cpp:$((line + 3)):" "probe_test.cpp:2:"; do
  grep -qF -- "$wrong" <<<"$out" && { echo "the check reported a line it should not: $wrong"; failed=1; }
done
[ "$(grep -c '^addin/' <<<"$out")" -eq $((${#cases[@]} + 1)) ] || { echo "the check reported other lines"; failed=1; }

# Every line listed: the check passes.
grep -n '' "$probe" | tail -n +3 | while IFS= read -r numbered; do
  text=${numbered#*:}
  printf '%s\t%s\t%s\n' 'addin/tests/probe_test.cpp' "$(sed 's/[][\\.*^$(){}+?|]/\\&/g' <<<"$text")" 'listed' >>"$list"
done
if ! clean=$(bash "$root/scripts/check-shortcuts" "$tree" 2>&1); then
  echo "with every line listed the check still failed:"
  echo "$clean"
  failed=1
fi

[ "$failed" -eq 0 ] || { echo "$out"; exit 1; }
echo "the check found each kind of shortcut"
