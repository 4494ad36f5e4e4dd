#!/bin/sh
# The Debian package: build it from a build folder, check it with lintian (no error), install it
# with apt-get as a player would, check every scene from the installed game, and remove it again.
# Needs root (or sudo); skipped without.
# usage: deb_test.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/../.."
DIR="${1:-build}"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; elif command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
  echo "deb_test: skipped (needs root or sudo to install the package)"; exit 0; fi
DEB="$(scripts/package "$DIR" | tail -n 1)"
if command -v lintian >/dev/null 2>&1; then
  # Errors fail the test; warnings and notes are shown.
  lintian --fail-on error "$DEB" 2>&1 | grep -v "root privileges" || true
  lintian --fail-on error "$DEB" >/dev/null 2>&1 || { echo "deb_test: lintian reports errors"; exit 1; }
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$DEB" >/dev/null
trap '$SUDO apt-get -o DPkg::Lock::Timeout=600 remove -y -qq tillomed >/dev/null 2>&1 || true' EXIT
/usr/games/tillomed --check
echo "deb_test: $(basename "$DEB") installs and its game checks clean"
