#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR: installs the build into a temporary
# prefix, then builds a program outside the tree against it twice, through
# the CMake package and through pkg-config, and runs both on a repository
# made with the installed tool.
set -euo pipefail
build=$1; here=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
export LD_LIBRARY_PATH=$prefix/lib
"$prefix/bin/zelex" init "$work/repo.zrep" >/dev/null
# The manual page and the completion script come with the tool.
grep -q '^\.SS objects$' "$prefix/share/man/man1/zelex.1"
grep -q '^complete -F _zelex zelex$' "$prefix/share/bash-completion/completions/zelex"

cmake -S "$here/consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
out=$("$work/cmake-build/app" "$work/repo.zrep")
echo "cmake package: $out"
[[ $out == *"classes, zelex 1.4.10" ]]

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
cc "$here/consumer/app.c" $(pkg-config --cflags --libs zelex) -o "$work/app-pc"
out=$("$work/app-pc" "$work/repo.zrep")
echo "pkg-config: $out"
[[ $out == *"classes, zelex 1.4.10" ]]
for pc in moxrvapi tavik moxevt automation; do pkg-config --exists "$pc"; done
echo "installed package works"
