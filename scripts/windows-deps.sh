#!/usr/bin/env bash
# What the Windows build and its tests under Wine need on Debian 12: the
# mingw-w64 compiler (posix threads), Wine, and GoogleTest built for mingw
# from Debian's own sources (/usr/src/googletest).
#
#   source scripts/windows-deps.sh; install_windows_deps
#
# (installing through sudo when not root, as scripts/deps.sh does) and
# exports VELMORA_WINDOWS_DEPS naming a prefix with the libraries built for
# Windows. It lives outside the work tree, under ~/.cache/velmora (or
# $XDG_CACHE_HOME/velmora), in a folder named after the versions of the
# sources and the compiler, so a second run finds it there and builds nothing.

source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 googletest)
VELMORA_TOOLCHAIN_FILE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/MingwW64Toolchain.cmake"

# The prefix for the current versions, as a path (created by install_windows_deps).
windows_deps_prefix() {
  local gtest gcc
  gtest=$(dpkg-query -W -f='${Version}' googletest)
  gcc=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/velmora/windows-deps/googletest-${gtest}_mingw-w64-gcc-${gcc}"
}

# Builds GoogleTest (with GoogleMock) as static libraries for Windows into
# PREFIX, unless a complete build is already there.
build_windows_googletest() {
  local prefix=$1
  [ -f "$prefix/.complete" ] && return 0
  local work
  work=$(mktemp -d)
  echo "Building GoogleTest for Windows into $prefix"
  cmake -S /usr/src/googletest -B "$work" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$VELMORA_TOOLCHAIN_FILE" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null &&
    cmake --build "$work" -j"$(nproc)" >/dev/null &&
    cmake --install "$work" >/dev/null &&
    touch "$prefix/.complete"
  local rc=$?
  rm -rf "$work"
  return $rc
}

install_windows_deps() {
  install_missing_packages "${WINDOWS_PACKAGES[@]}"
  VELMORA_WINDOWS_DEPS=$(windows_deps_prefix)
  export VELMORA_WINDOWS_DEPS
  build_windows_googletest "$VELMORA_WINDOWS_DEPS"
}
