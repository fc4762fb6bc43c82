#!/usr/bin/env bash
# Install rules and the Debian package, on a build of this step's own: the
# layout of `cmake --install`, then the .deb made by CPack, checked by
# lintian, installed with apt-get, its /usr/bin/quindrelax run on the example
# of examples/ and held against the build tree's program, then removed,
# leaving no file behind.
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive
. .ci/packages.sh

# dpkg-shlibdeps (dpkg-dev) finds the package's dependencies.
packages=(cmake g++ make dpkg-dev lintian)
install_missing "${packages[@]}"
build="${QUINDRELAX_PACKAGE_BUILD:-build-package}"
work=$(mktemp -d)
cleanup() {
  if dpkg-query -W -f='${Status}' quindrelax 2>/dev/null | grep -q "install ok installed"; then
    apt-get purge -y -qq quindrelax >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "-- build in $build"
cmake -S . -B "$build" -DQUINDRELAX_TESTS=OFF -DQUINDRELAX_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

echo "-- cmake --install"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f | sort) >"$work/installed.txt"
printf '%s\n' ./bin/quindrelax ./bin/quindrelax-mbe ./bin/quindrelax-plan \
  ./share/doc/quindrelax/LICENSE ./share/doc/quindrelax/README.md \
  ./share/man/man1/quindrelax-mbe.1 ./share/man/man1/quindrelax-plan.1 \
  ./share/man/man1/quindrelax.1 >"$work/expected.txt"
# Every file named must be there; files of further companion programs may be added.
missing=$(comm -23 "$work/expected.txt" "$work/installed.txt")
if [ -n "$missing" ]; then
  echo "FAIL: cmake --install left out: $missing"
  exit 1
fi

echo "-- cpack -G DEB"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="quindrelax_${version}_${arch}.deb"
rm -f "$build"/quindrelax_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$build/$deb" ] || { echo "FAIL: no $build/$deb"; ls "$build"/*.deb; exit 1; }
dpkg-deb --field "$build/$deb" Package Version Depends Maintainer

echo "-- lintian"
lintian_out=$(lintian --info "$build/$deb" 2>/dev/null || true)
printf '%s\n' "${lintian_out:-(no tags)}"
if grep -q '^E: ' <<<"$lintian_out"; then
  echo "FAIL: lintian reports errors"
  exit 1
fi

echo "-- apt-get install ./$deb"
if dpkg-query -W -f='${Status}' quindrelax 2>/dev/null | grep -q "install ok installed"; then
  apt-get purge -y -qq quindrelax >/dev/null
fi
(cd "$build" && apt-get install -y -qq "./$deb" >/dev/null)
dpkg -L quindrelax >"$work/files.txt"
for path in /usr/bin/quindrelax /usr/bin/quindrelax-plan /usr/bin/quindrelax-mbe \
    /usr/share/doc/quindrelax/copyright /usr/share/man/man1/quindrelax.1.gz \
    /usr/share/man/man1/quindrelax-plan.1.gz /usr/share/man/man1/quindrelax-mbe.1.gz; do
  grep -qxF "$path" "$work/files.txt" && [ -e "$path" ] \
    || { echo "FAIL: the package does not install $path"; exit 1; }
done
[ -x /usr/bin/quindrelax ] && [ -x /usr/bin/quindrelax-plan ] && [ -x /usr/bin/quindrelax-mbe ] \
  || { echo "FAIL: the installed programs cannot be run"; exit 1; }
for page in quindrelax quindrelax-plan quindrelax-mbe; do
  gzip -dc "/usr/share/man/man1/$page.1.gz" | cmp - "man/$page.1"
done

# The installed program and the build tree's, each on a copy of the example.
sh tests/example/run_example.sh /usr/bin/quindrelax . "$work/installed"
sh tests/example/run_example.sh "$PWD/$build/quindrelax" . "$work/built"
for f in stdout frag_0001.gjf frag_0002.gjf frag_0003.gjf; do
  cmp "$work/installed/$f" "$work/built/$f"
done
echo "the installed program wrote the build tree's console output and fragment files"

# The installed quindrelax-plan and the build tree's: the same suggested answers
# and the same check of them, on a copy of the example.
for plan in /usr/bin/quindrelax-plan "$PWD/$build/src/plan/quindrelax-plan"; do
  out="$work/plan-$(basename "$(dirname "$plan")")"
  mkdir "$out" && cp examples/template.gjf examples/water_trimer.gjf "$out/"
  (cd "$out" && "$plan" suggest water_trimer.gjf >suggested.txt \
     && "$plan" check <suggested.txt >check.txt) \
    || { echo "FAIL: $plan on the example"; exit 1; }
done
cmp "$work/plan-bin/suggested.txt" "$work/plan-plan/suggested.txt"
cmp "$work/plan-bin/check.txt" "$work/plan-plan/check.txt"
grep -qx 'no problems: the run would succeed.' "$work/plan-bin/check.txt" \
  || { echo "FAIL: the installed quindrelax-plan finds problems in the example"; exit 1; }
echo "the installed quindrelax-plan suggested and checked the example as the build tree's does"

echo "-- apt-get purge quindrelax"
apt-get purge -y -qq quindrelax >/dev/null
status=$(dpkg-query -W -f='${db:Status-Status}' quindrelax 2>/dev/null || true)
if [ -n "$status" ] && [ "$status" != not-installed ]; then
  echo "FAIL: dpkg still has quindrelax: $status"
  exit 1
fi
left=0
while IFS= read -r path; do
  # Folders shared with other packages (/usr, /usr/bin, ...) stay.
  if [ -e "$path" ] && ! [ -d "$path" ]; then echo "left behind: $path"; left=1; fi
  case "$path" in
    */quindrelax) [ -d "$path" ] && { echo "left behind: $path/"; left=1; } ;;
  esac
done <"$work/files.txt"
[ "$left" -eq 0 ] || { echo "FAIL: files left after removal"; exit 1; }
echo "removed: none of the $(wc -l <"$work/files.txt") paths of the package is left"
