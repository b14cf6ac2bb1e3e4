#!/usr/bin/env bash
# Builds the third-party libraries (jsoncpp, tinyxml2, minizip, expat, GoogleTest) as static mingw
# libraries from Debian's source packages into a prefix inside the build tree.
# Usage: build-deps.sh TRIPLE PREFIX   (TRIPLE: x86_64-w64-mingw32 or i686-w64-mingw32)
# A prefix that is complete (stamp file present) is reused as it is.
set -euo pipefail

triple=$1
prefix=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
case "$triple" in
  x86_64-w64-mingw32) toolchain=$root/cmake/mingw-x86_64.cmake ;;
  i686-w64-mingw32) toolchain=$root/cmake/mingw-i686.cmake ;;
  *) echo "build-deps: unknown triple $triple" >&2; exit 2 ;;
esac

# The stamp's number goes up whenever the set of libraries changes, so older prefixes are built again.
stamp=$prefix/.complete-v2
if [ -f "$stamp" ]; then
  exit 0
fi

work=$prefix.work
rm -rf "$work"
mkdir -p "$work/src" "$prefix"

# A source package whose newest version the mirror does not serve (a security update listed
# before its files arrive) is fetched in the next version the index names.
fetch_source() {
  local name=$1 version
  (cd "$work/src" && apt-get source -qq "$name" >/dev/null 2>&1) && return 0
  for version in $(apt-cache showsrc "$name" 2>/dev/null | awk '/^Version:/ { print $2 }'); do
    (cd "$work/src" && apt-get source -qq "$name=$version" >/dev/null 2>&1) && return 0
  done
  echo "build-deps: apt-get source $name failed (deb-src entries missing? run scripts/install-packages.sh)" >&2
  exit 1
}
echo "build-deps: fetching Debian sources of tinyxml2, jsoncpp, minizip and expat"
for package in tinyxml2 libjsoncpp minizip expat; do
  fetch_source "$package"
done
src_of() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1" | head -n 1; }
jsoncpp_src=$(src_of 'libjsoncpp-*')
tinyxml2_src=$(src_of 'tinyxml2-*')
minizip_src=$(src_of 'minizip-*')
expat_src=$(src_of 'expat-*')/expat

common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

build() {
  local name=$1 src=$2; shift 2
  echo "build-deps: building $name for $triple"
  cmake -S "$src" -B "$work/build-$name" "${common[@]}" "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/build-$name" --target install >>"$work/$name.log" 2>&1 || {
      echo "build-deps: $name failed; log follows" >&2; tail -n 40 "$work/$name.log" >&2; exit 1; }
}

build jsoncpp "$jsoncpp_src" -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF \
  -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF \
  -DJSONCPP_WITH_CMAKE_PACKAGE=ON
build tinyxml2 "$tinyxml2_src" -DBUILD_SHARED_LIBS=OFF -Dtinyxml2_BUILD_TESTING=OFF -DBUILD_TESTING=OFF
build minizip "$root/cmake/minizip" -DMINIZIP_SOURCE_DIR="$minizip_src"
# Debian's patches to expat test "XML_DTD == 1", as its autotools build defines it; the CMake
# template defines it empty.
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$expat_src/expat_config.h.cmake"
build expat "$expat_src" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
  -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON

rm -rf "$work"
touch "$stamp"
