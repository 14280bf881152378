#!/usr/bin/env bash
# The packages that `make bench` uses beyond those of the build: Google Benchmark, valgrind for
# the whole program's instruction count, gnuplot (without X) for the ratio chart. The missing
# ones are installed with apt-get, without their recommendations. CI builds the benchmarks but
# never runs them, so it installs only Google Benchmark.
set -euo pipefail

packages=(libbenchmark-dev valgrind gnuplot-nox)
if ! command -v dpkg-query >/dev/null; then
  echo "bench/setup.sh: no dpkg here; install Google Benchmark, valgrind and gnuplot yourself" >&2
  exit 0
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
