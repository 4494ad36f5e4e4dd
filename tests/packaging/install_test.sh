#!/bin/sh
# The installed game stands on its own: install into a temporary prefix, move the prefix
# elsewhere, then check every scene and play a visit from there. Where strace is present, the run
# must not open a single file of the source or build tree. The desktop entry and the AppStream
# metadata are validated where the validators are installed.
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
BUILD="$(cd "$1" && pwd)"
SRC="$(cd "$2" && pwd)"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT

cmake --install "$BUILD" --prefix "$T/prefix" >/dev/null
mv "$T/prefix" "$T/moved"
GAME="$(find "$T/moved" -type f -name tillomed -perm -u+x | head -n 1)"
[ -n "$GAME" ] || { echo "install_test: no tillomed binary under the prefix"; exit 1; }
cp "$SRC/tests/scenarios/ward_visit.play" "$T/visit.play"
cd "$T"

"$GAME" --check
SDL_AUDIODRIVER=dummy "$GAME" --script "$T/visit.play" --seed 1 >"$T/out" 2>&1 || { cat "$T/out"; exit 1; }

if command -v strace >/dev/null 2>&1; then
  # LeakSanitizer cannot run under ptrace; the sanitizer build still checks addresses here.
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=dummy strace -f -qq -e trace=open,openat,stat,newfstatat,access -o "$T/trace" \
    "$GAME" --script "$T/visit.play" --seed 1 >"$T/out" 2>&1 || { cat "$T/out"; exit 1; }
  if grep -F -e "\"$SRC/" -e "\"$BUILD/" "$T/trace" >"$T/leaks"; then
    echo "install_test: the installed game read files of the source or build tree:"
    head -n 5 "$T/leaks"
    exit 1
  fi
else
  echo "install_test: strace is missing; not checking which files the game opens"
fi

SHARE="$T/moved/share"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$SHARE/applications/com.quorvel.tillomed.desktop"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net --pedantic "$SHARE/metainfo/com.quorvel.tillomed.metainfo.xml" >/dev/null
fi
for s in 16 32 48 128 256 512; do
  [ -s "$SHARE/icons/hicolor/${s}x${s}/apps/com.quorvel.tillomed.png" ] || { echo "install_test: no ${s}px icon"; exit 1; }
done
echo "install_test: the installed game runs from $T/moved"
