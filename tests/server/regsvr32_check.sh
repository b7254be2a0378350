#!/usr/bin/env bash
# Registration as a user does it: regsvr32 and the registry it leaves.
set -u
# The Wine loader of the programs under test, and their registry view.
wine=${LUMAREN_WINE:-wine64}
reg_view=${LUMAREN_REG_VIEW:-/reg:64}
# A type library is registered per platform: win64, or win32.
platform=win${reg_view#/reg:}
dll=${1:?usage: regsvr32_check.sh DLL}
filter='HKCR\CLSID\{2ACED129-1A08-479E-8FFB-678F63892684}'
pages=('HKCR\CLSID\{3AFF985F-D332-460C-8058-805E7D370FB6}'
       'HKCR\CLSID\{BE886B77-772D-4097-AA42-0745C32BCEC8}'
       'HKCR\CLSID\{8C52EFFE-A057-4993-9514-FE255D9D66B7}')
library='HKCR\TypeLib\{96D8FF58-3630-43B0-98C3-05C6945E17C7}'
interfaces=('HKCR\Interface\{7BA0C787-0860-46DE-8424-6D5B4C60BC39}'
            'HKCR\Interface\{13BA45DD-7C97-4EBD-BDFC-748075BD2AC9}'
            'HKCR\Interface\{B291ED24-0308-4F74-B059-D9C71F41E3CD}'
            'HKCR\Interface\{B264E0BA-0822-41BC-ACCA-5B61BEC564F6}')
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
key_exists() { "$wine" reg query "$1" $reg_view >/dev/null 2>&1; }

"$wine" regsvr32 /s "$dll" || fail "regsvr32 returned $?"
for key in "$filter" "${pages[@]}"; do
  key_exists "$key" || fail "missing $key"
  "$wine" reg query "$key\\InprocServer32" $reg_view /v ThreadingModel 2>/dev/null | grep -q 'Both' \
    || fail "$key has no ThreadingModel Both"
  "$wine" reg query "$key\\InprocServer32" $reg_view /ve 2>/dev/null | grep -qi 'LumarenScreenCapture.dll' \
    || fail "$key does not name the module"
done
"$wine" reg query "$filter" $reg_view /ve | grep -q 'Lumaren Screen Capturing Filter' || fail "filter's display name"
# The type library is the module's own resource.
"$wine" reg query "$library\\1.0\\0\\$platform" $reg_view /ve 2>/dev/null | grep -qi 'LumarenScreenCapture.dll' \
  || fail "the type library is not registered as the module's"
for key in "${interfaces[@]}"; do
  "$wine" reg query "$key\\ProxyStubClsid32" $reg_view /ve 2>/dev/null | grep -qi '{00020424-0000-0000-C000-000000000046}' \
    || fail "$key is not marshalled by the universal marshaler"
done

"$wine" regsvr32 /s "$dll" || fail "second registration returned $?"

"$wine" regsvr32 /u /s "$dll" || fail "unregistration returned $?"
for key in "$filter" "${pages[@]}" "$library" "${interfaces[@]}"; do
  key_exists "$key" && fail "$key left after unregistration"
done

if "$wine" regsvr32 /u /s "$dll"; then
  fail "unregistering an unregistered filter reported success"
fi

[ $failures -eq 0 ] && echo "regsvr32: register, re-register and unregister as expected"
exit $failures
