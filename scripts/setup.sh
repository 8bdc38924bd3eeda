#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when any
# of them is missing.  Safe to run again.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config perl libperl-dev libsqlite3-dev uuid-dev
          libgtest-dev libgmock-dev libbenchmark-dev sqlite3 libpq-dev postgresql nlohmann-json3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  # The tests and benchmarks start throwaway PostgreSQL clusters of their
  # own: the package need not make (and start) a system-wide one.
  if [[ " ${missing[*]} " == *" postgresql "* ]] && [ ! -e /etc/postgresql-common/createcluster.conf ]; then
    $SUDO mkdir -p /etc/postgresql-common
    echo "create_main_cluster = false" | $SUDO tee /etc/postgresql-common/createcluster.conf >/dev/null
  fi
  $SUDO apt-get update -qq
  # (--force-confold keeps that file when the package brings its own.)
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq -o Dpkg::Options::=--force-confdef \
    -o Dpkg::Options::=--force-confold "${missing[@]}" >/dev/null
fi
