#!/usr/bin/env bash
# Builds the third-party libraries (jsoncpp, tinyxml2, minizip, expat, GoogleTest) as static mingw
# libraries from Debian's source packages into a prefix inside the build tree.
# Usage: build-deps.sh TRIPLE PREFIX   (TRIPLE: x86_64-w64-mingw32 or i686-w64-mingw32)
#
# The prefix is kept for the machine too, in KICKOFF_DEPS_CACHE (default
# /var/cache/kickoff/deps; empty: no cache), under a key of everything that goes into it: this
# recipe, the minizip build and the toolchain file, the versions of the compilers, binutils,
# mingw headers, zlib, GoogleTest and CMake, and the versions of the four source packages
# apt-get would fetch. A clone on the same machine copies a cached prefix of the same key
# instead of building it (the prefix is 3 MB and relocatable).
# A prefix that is complete is reused as it is: its stamp holds the key it was built for and
# is rebuilt when the key differs; an empty stamp (made before keys were kept) is taken as is.
set -euo pipefail

triple=$1
prefix=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
case "$triple" in
  x86_64-w64-mingw32) toolchain=$root/cmake/mingw-x86_64.cmake ;;
  i686-w64-mingw32) toolchain=$root/cmake/mingw-i686.cmake ;;
  *) echo "build-deps: unknown triple $triple" >&2; exit 2 ;;
esac

# The key of what goes into the prefix (empty when it cannot be told: then nothing is cached).
deps_key() {
  local arch=${triple%%-*}
  arch=${arch/_/-}
  {
    cat "$root/scripts/build-deps.sh" "$toolchain" "$root/cmake/minizip/CMakeLists.txt"
    dpkg-query -W -f '${Package} ${Version}\n' "g++-mingw-w64-$arch-posix" "gcc-mingw-w64-$arch-posix" \
      "binutils-mingw-w64-$arch" "mingw-w64-$arch-dev" libz-mingw-w64-dev googletest cmake
    apt-cache showsrc tinyxml2 libjsoncpp minizip expat | grep -E '^(Package|Version):'
  } 2>/dev/null | sha256sum | cut -c1-16
}
key=$(deps_key)
if ! apt-cache showsrc minizip 2>/dev/null | grep -q '^Version:'; then
  key=""  # without the sources' versions the key would not tell a change of them
fi

# The stamp's number goes up whenever the set of libraries changes, so older prefixes are built
# again; the stamp holds the key.
stamp=$prefix/.complete-v2
if [ -f "$stamp" ] && { [ ! -s "$stamp" ] || [ "$(cat "$stamp")" = "$key" ]; }; then
  exit 0
fi

cache=${KICKOFF_DEPS_CACHE-/var/cache/kickoff/deps}
entry=""
if [ -n "$cache" ] && [ -n "$key" ] && mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ]; then
  entry=$cache/$triple-$key
  # One build per key at a time on the machine; a second run waits and then copies.
  exec 8>"$entry.lock"
  flock 8
  if [ -f "$entry/.complete-v2" ]; then
    echo "build-deps: $triple libraries from the machine's cache ($entry)"
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    cp -a "$entry" "$prefix"
    exit 0
  fi
fi

work=$prefix.work
rm -rf "$work" "$prefix"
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
printf '%s' "$key" > "$stamp"
if [ -n "$entry" ]; then
  rm -rf "$entry.new"
  cp -a "$prefix" "$entry.new"
  mv "$entry.new" "$entry"
fi
