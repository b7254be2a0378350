#!/bin/sh
# The include check on a small tree: it reports the include that reaches up
# the one it cannot find and the folder the table does not name, and
# nothing that the table allows.
# usage: include_layers_fixture_check.sh CHECK FIXTURE
check="$1"
fixture="$2"
if output=$(python3 "$check" "$fixture"); then
    echo "FAIL: the check passed a tree with an include against its table"
    exit 1
fi
echo "$output"
fail=0
expect() {
    if ! printf '%s\n' "$output" | grep -qF -- "$1"; then
        echo "FAIL: not reported: $1"
        fail=1
    fi
}
expect "low/base.h:4: includes high/top.h; low/ may include nothing of another folder"
expect "high/top.h:4: missing.h is not found beside it nor in include/"
expect "extra/: holds sources but has no row in the layout table"
expect "3 fault(s) against the layout table"
if printf '%s\n' "$output" | grep -q "low/other.h\|public.h\|high/top.h:2"; then
    echo "FAIL: an include that the table allows was reported"
    fail=1
fi
exit $fail
