#!/usr/bin/env bash
# The installed package: a host builds against it with pkg-config and with CMake, and runs; the
# .pc file of a /usr install with a multiarch libdir points at /usr/include.
#   check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/usr" >/dev/null
libdir=$(dirname "$(find "$work/usr" -name 'libpxfx.so*' | head -n 1)")
pc=$(find "$work/usr" -name pxfx.pc | head -n 1)
test -f "$work/usr/include/pxfx/version.h"
test -f "$work/usr/share/man/man1/pxfx.1"
test -f "$work/usr/share/bash-completion/completions/pxfx"
test -f "$work/usr/share/zsh/site-functions/_pxfx"
test -f "$work/usr/share/doc/pxfx/LICENSE"

# pkg-config
export PKG_CONFIG_PATH=$(dirname "$pc")
cflags=$(pkg-config --cflags pxfx)
libs=$(pkg-config --libs pxfx)
case "$cflags" in *"$work/usr/include"*|*"/../../include"*) ;; *) echo "cflags: $cflags"; exit 1;; esac
cc "$source/examples/age_gradient.c" $cflags $libs -o "$work/host-pc"
LD_LIBRARY_PATH=$libdir "$work/host-pc" | grep -q "aging: STATUS_OK"
test "$(pkg-config --modversion pxfx)" = "$(grep -o 'PXFX_VERSION_STRING "[^"]*"' "$work/usr/include/pxfx/version.h" | cut -d'"' -f2)"

# CMake
cmake -S "$source/examples" -B "$work/example" -DCMAKE_PREFIX_PATH="$work/usr" >/dev/null
cmake --build "$work/example" >/dev/null
LD_LIBRARY_PATH=$libdir "$work/example/age_gradient" | grep -q "aging: STATUS_OK"

# A /usr install on a multiarch system: the .pc file's paths lead from its directory to
# /usr/lib/<arch> and /usr/include.
cmake -S "$source/cli/tests/package" -B "$work/pc" -DCMAKE_INSTALL_PREFIX=/usr \
  -DPXFX_SOURCE_DIR="$source" >/dev/null
multiarch=$(cat "$work/pc/libdir.txt")
mkdir -p "$work/root/usr/$multiarch/pkgconfig" "$work/root/usr/include/pxfx"
cp "$work/pc/pxfx.pc" "$work/root/usr/$multiarch/pkgconfig/"
touch "$work/root/usr/include/pxfx/effects.h"
PKG_CONFIG_PATH="$work/root/usr/$multiarch/pkgconfig" pkg-config --cflags pxfx > "$work/cflags"
includedir=$(sed -e 's/^-I//' -e 's/ *$//' "$work/cflags")
test -f "$includedir/pxfx/effects.h" || { echo "multiarch includedir: $includedir"; exit 1; }
echo "package: pkg-config, CMake and the multiarch .pc all good ($multiarch)"
