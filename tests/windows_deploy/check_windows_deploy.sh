#!/usr/bin/env bash
# Runs the Windows build's install step over tiny PE files and checks that the folder it makes
# would start on a PC that has only Windows. The Windows build is configured by
# scripts/windows-configure over a copy of its stand-ins in which mingw-w64 has built, in place
# of MSYS2's libraries, PE files that import each other as the real ones do:
#
#   quillarene_agent.exe   imports Qt6Core.dll, KERNEL32.dll
#   Qt6Core.dll            imports libpcre2-16-0.dll (MSYS2's, not Qt's)
#   imageformats/qjpeg.dll imports Qt6Core.dll, libjpeg-8.dll (a plugin: no program imports it)
#   Qt5Compat.GraphicalEffects' plugin imports Qt6Core.dll, libzstd.dll
#   libmpv-2.dll           imports libass-9.dll (opened at run time, not imported)
#   KERNEL32.dll           the Windows folder's own
#
# The stand-in windeployqt copies only Qt's part, as MSYS2's does. The install must then gather
# every other DLL, leave the Windows folder's own out and copy nothing that no file imports;
# an install over a Qt without a QML module the screens import, or without a DLL a plugin
# needs, must fail.
#
# Usage: check_windows_deploy.sh <source folder> <scratch folder>
set -euo pipefail
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
cc=x86_64-w64-mingw32-gcc
objdump=x86_64-w64-mingw32-objdump
for tool in $cc $objdump; do
    command -v "$tool" >/dev/null || { echo "windows_deploy: $tool not found (scripts/setup)"; exit 1; }
done

rm -rf "$work"
mkdir -p "$work/implibs" "$work/pe"
cp -r "$source_dir/tests/windows_configure" "$work/stand-ins"
prefix=$work/stand-ins/ucrt64
windows=$work/windows
mkdir -p "$windows/System32"

# pe FOLDER NAME [IMPORT...]: builds NAME (a .dll, or a .exe) importing each IMPORT (built
# before) and puts it into FOLDER under its name in lower case: CMake looks DLL names up in
# lower case, which a Linux disk, unlike Windows', tells apart. The imports keep their case.
pe() {
    local folder=$1 name=$2
    shift 2
    local source="$work/pe/$name.c" flags=() libs=() import
    : >"$source"
    local body="0"
    for import in "$@"; do
        echo "__declspec(dllimport) int $(symbol "$import")(void);" >>"$source"
        body="$body + $(symbol "$import")()"
        libs+=("$work/implibs/lib$import.a")
    done
    if [[ $name == *.exe ]]; then
        echo "int start(void) { return $body; }" >>"$source"
        flags=("-Wl,-e,start")
    else
        echo "__declspec(dllexport) int $(symbol "$name")(void) { return 1 + $body; }" >>"$source"
        echo "int __stdcall entry(void* a, unsigned b, void* c) { (void)a; (void)b; (void)c; return 1; }" >>"$source"
        flags=(-shared "-Wl,-e,entry" "-Wl,--out-implib,$work/implibs/lib$name.a")
    fi
    $cc -O1 -nostdlib -o "$work/pe/$name" "$source" "${flags[@]}" "${libs[@]}"
    mkdir -p "$folder"
    mv "$work/pe/$name" "$folder/${name,,}"
}
symbol() { local s=${1//[^A-Za-z0-9]/_}; echo "entry_$s"; }

pe "$windows/System32" KERNEL32.dll
pe "$prefix/bin" libpcre2-16-0.dll KERNEL32.dll
pe "$prefix/bin" Qt6Core.dll libpcre2-16-0.dll KERNEL32.dll
pe "$prefix/bin" libjpeg-8.dll
pe "$prefix/bin" libzstd.dll
pe "$prefix/bin" libass-9.dll
pe "$prefix/bin" libunused-1.dll
pe "$prefix/bin" libmpv-2.dll libass-9.dll
pe "$prefix/share/qt6/plugins/imageformats" qjpeg.dll Qt6Core.dll libjpeg-8.dll
pe "$prefix/share/qt6/qml/Qt5Compat/GraphicalEffects" qtgraphicaleffectsplugin.dll Qt6Core.dll libzstd.dll

# Windows' System32 is on PATH, as on every Windows PC.
build=$work/build
PATH="$windows/System32:$PATH" bash "$source_dir/scripts/windows-configure" "$build" "$work/stand-ins" >/dev/null
pe "$build/host" quillarene_agent.exe Qt6Core.dll KERNEL32.dll

# install FOLDER: the install step into FOLDER; the platform settings are those CMake on a
# Windows host with MinGW picks by itself.
install() {
    SystemRoot=$windows cmake -DCMAKE_INSTALL_PREFIX="$1" \
        -DCMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM=windows+pe \
        -DCMAKE_GET_RUNTIME_DEPENDENCIES_TOOL=objdump \
        "-DCMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND=$(command -v $objdump)" \
        -P "$build/cmake_install.cmake"
}

failures=0
fail() {
    echo "windows_deploy: FAILED: $*"
    failures=$((failures + 1))
}

agent=$work/agent
if ! install "$agent" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "the install step did not finish"
fi

for file in quillarene_agent.exe qt6core.dll libpcre2-16-0.dll imageformats/qjpeg.dll \
    libjpeg-8.dll libmpv-2.dll libass-9.dll libzstd.dll \
    qml/Qt5Compat/GraphicalEffects/qtgraphicaleffectsplugin.dll; do
    [ -f "$agent/$file" ] || fail "the folder lacks $file"
done
[ ! -e "$agent/kernel32.dll" ] || fail "the Windows folder's own kernel32.dll was copied"
[ ! -e "$agent/libunused-1.dll" ] || fail "libunused-1.dll, which nothing imports, was copied"

# Read the folder as Windows' loader would: every import of every program and DLL in it is
# beside the executable or in System32.
while IFS= read -r -d '' file; do
    while read -r import; do
        import=${import,,}
        [ -f "$agent/$import" ] || [ -f "$windows/System32/$import" ] ||
            fail "${file#"$agent"/} imports $import, which is not in the folder"
    done < <($objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done < <(find "$agent" -type f \( -iname '*.dll' -o -iname '*.exe' \) -print0)

# A Qt without a QML module the screens import: the install fails and names it.
mv "$prefix/share/qt6/qml/Qt5Compat" "$work/Qt5Compat.aside"
if install "$work/agent-without-qt5compat" >"$work/install-without-qt5compat.log" 2>&1; then
    fail "the install went through without Qt5Compat.GraphicalEffects"
elif ! grep -q "Qt5Compat.GraphicalEffects" "$work/install-without-qt5compat.log"; then
    cat "$work/install-without-qt5compat.log"
    fail "the failed install does not name Qt5Compat.GraphicalEffects"
fi
mv "$work/Qt5Compat.aside" "$prefix/share/qt6/qml/Qt5Compat"

# A DLL a plugin needs that is nowhere: the install fails and names it.
mv "$prefix/bin/libjpeg-8.dll" "$work/libjpeg-8.dll.aside"
if install "$work/agent-without-libjpeg" >"$work/install-without-libjpeg.log" 2>&1; then
    fail "the install went through without the libjpeg-8.dll that qjpeg.dll imports"
elif ! grep -q "libjpeg-8.dll" "$work/install-without-libjpeg.log"; then
    cat "$work/install-without-libjpeg.log"
    fail "the failed install does not name libjpeg-8.dll"
fi
mv "$work/libjpeg-8.dll.aside" "$prefix/bin/libjpeg-8.dll"

if [ "$failures" -gt 0 ]; then
    echo "windows_deploy: $failures failed checks (logs in $work)"
    exit 1
fi
echo "windows_deploy: the installed folder holds every DLL it loads and no system DLL"
