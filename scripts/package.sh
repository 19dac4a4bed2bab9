#!/usr/bin/env bash
# Builds the Debian package build-package/penrook_<version>_amd64.deb: a release build
# with Debian's hardening flags, installed under /usr by CPack's DEB generator. Its
# Depends are the run-time libraries dpkg-shlibdeps finds and the fonts of
# data/font-packages. Install it with `sudo apt install ./build-package/penrook_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${BUILD_DIR:-build-package}
# Debian's hardening flags; CMake reads no CPPFLAGS, so the preprocessor's go with
# the compilers' flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
rm -f "$build_dir/CMakeCache.txt"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DPENROOK_PACKAGE=ON \
  -DPENROOK_UI_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target penrook penrook_icons penrook_man penrook_changelog
(cd "$build_dir" && rm -f penrook_*.deb && cpack -G DEB >/dev/null)
ls "$build_dir"/penrook_*_amd64.deb
