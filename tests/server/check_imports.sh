#!/usr/bin/env bash
# The DLL exports exactly its six entry points and imports only Windows
# system DLLs (the C and C++ runtimes are linked in).
set -u
dll=${1:?usage: check_imports.sh DLL}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
allowed=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll gdiplus.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll "
status=0

headers=$("$objdump" -p "$dll") || { echo "cannot read $dll"; exit 1; }
imports=$(printf '%s\n' "$headers" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
[ -n "$imports" ] || { echo "no imports found"; exit 1; }
for name in $imports; do
  case "$allowed" in
    *" $name "*) ;;
    *) echo "unexpected import: $name"; status=1 ;;
  esac
done

exports=$(printf '%s\n' "$headers" | awk '/\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[/ {print $NF} t && /^$/ {t=0}' | sort)
expected=$(printf '%s\n' DllCanUnloadNow DllGetClassObject DllInstall DllMain DllRegisterServer DllUnregisterServer | sort)
if [ "$exports" != "$expected" ]; then
  echo "exports differ:"; echo "$exports"; status=1
fi
[ $status -eq 0 ] && echo "imports: $(echo $imports)"
exit $status
