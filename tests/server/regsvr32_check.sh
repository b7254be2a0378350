#!/usr/bin/env bash
# Registration as a user does it: regsvr32 and the registry it leaves.
set -u
dll=${1:?usage: regsvr32_check.sh DLL}
filter='HKCR\CLSID\{2ACED129-1A08-479E-8FFB-678F63892684}'
pages=('HKCR\CLSID\{3AFF985F-D332-460C-8058-805E7D370FB6}'
       'HKCR\CLSID\{BE886B77-772D-4097-AA42-0745C32BCEC8}'
       'HKCR\CLSID\{8C52EFFE-A057-4993-9514-FE255D9D66B7}')
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
key_exists() { wine reg query "$1" >/dev/null 2>&1; }

wine regsvr32 /s "$dll" || fail "regsvr32 returned $?"
for key in "$filter" "${pages[@]}"; do
  key_exists "$key" || fail "missing $key"
  wine reg query "$key\\InprocServer32" /v ThreadingModel 2>/dev/null | grep -q 'Both' \
    || fail "$key has no ThreadingModel Both"
  wine reg query "$key\\InprocServer32" /ve 2>/dev/null | grep -qi 'LumarenScreenCapture.dll' \
    || fail "$key does not name the module"
done
wine reg query "$filter" /ve | grep -q 'Lumaren Screen Capturing Filter' || fail "filter's display name"

wine regsvr32 /s "$dll" || fail "second registration returned $?"

wine regsvr32 /u /s "$dll" || fail "unregistration returned $?"
for key in "$filter" "${pages[@]}"; do
  key_exists "$key" && fail "$key left after unregistration"
done

if wine regsvr32 /u /s "$dll"; then
  fail "unregistering an unregistered filter reported success"
fi

[ $failures -eq 0 ] && echo "regsvr32: register, re-register and unregister as expected"
exit $failures
