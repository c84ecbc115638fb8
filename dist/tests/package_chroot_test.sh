#!/bin/sh
# Installs the Debian package into a clean, minimal Debian 12 (bookworm,
# debootstrap's minbase) in a chroot, as on a newcomer's machine, and checks
# it there:
#   - what the quick start and the test command would install on such a
#     system (install-deps.sh --window and --tests, simulated by apt): the
#     window's packages are a proper part of the test command's, and both
#     counts are printed;
#   - apt installs the package with every dependency it needs by itself
#     (no recommended package): its Depends are complete;
#   - as a normal user: both programs answer --help and --version, the
#     converter converts a generated log (the same table as REFERENCE, the
#     build's converter, makes) and draws it as a PNG, the window program
#     starts on Qt's offscreen platform and, ended by SIGTERM, saves its
#     settings file; `man tessellog` is English in the C locale and German
#     under LANG=de_DE.UTF-8;
#   - a purge removes every file the package installed, and an install and
#     a purge leave the system's file list as it was.
#
# Usage: package_chroot_test.sh DEB SOURCE_DIR WORK_DIR REFERENCE
#   WORK_DIR  a folder of the build tree; the chroot is made in
#             WORK_DIR/root and removed afterwards
#
# The bootstrapped base is kept as a tarball in $TESSELLOG_CHROOT_CACHE
# (${XDG_CACHE_HOME:-~/.cache}/tessellog-chroot), with the packages
# downloaded into the chroot, so that a second run neither bootstraps nor
# downloads again. The mirror is the one this machine's apt sources name for
# bookworm, and bookworm-updates and bookworm-security come from where they
# name them too; $TESSELLOG_DEBIAN_MIRROR replaces them all by one mirror's
# bookworm.
#
# Exits 77 (skipped) when not run as root, without debootstrap, or when the
# mirror cannot be reached; the reason is printed.
set -eu
skip() {
  echo "skipped: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "the chroot needs root (debootstrap, chroot, mount)"
command -v debootstrap >/dev/null 2>&1 || skip "no debootstrap (scripts/install-deps.sh debootstrap)"
deb="$1"
source="$2"
mkdir -p "$3"
work=$(cd "$3" && pwd)
reference="$4"
began=$(date +%s)
cache="${TESSELLOG_CHROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessellog-chroot}"
base="$cache/bookworm-minbase.tar.gz"
root="$work/root"
# The normal user the programs run as, and its home in the chroot.
user_id=1000
home=/home/tester

# The suites of Debian 12 this machine installs from, "URI SUITE" a line.
suites=$(apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE)' 2>/dev/null |
  awk '$1 == "deb" && $3 ~ /^bookworm(-updates|-security)?$/ { print $2, $3 }' | sort -u)
if [ -n "${TESSELLOG_DEBIAN_MIRROR:-}" ]; then
  mirror="$TESSELLOG_DEBIAN_MIRROR"
  suites="$mirror bookworm"
else
  mirror=$(echo "$suites" | awk '$2 == "bookworm" { print $1; exit }')
fi
[ -n "$mirror" ] || skip "no Debian 12 (bookworm) mirror in this machine's apt sources; set TESSELLOG_DEBIAN_MIRROR"
# apt in the chroot verifies an https mirror with the certificates that
# minbase leaves out; such a base is cached apart.
include=""
case "$suites" in
  *https://*)
    include="--include=ca-certificates"
    base="$cache/bookworm-minbase-ca.tar.gz"
    ;;
esac
mkdir -p "$cache/archives"
if ! /usr/lib/apt/apt-helper download-file "${mirror%/}/dists/bookworm/Release" "$work/Release" \
  >"$work/reach.log" 2>&1; then
  cat "$work/reach.log"
  rm -f "$work/reach.log"
  skip "the mirror $mirror cannot be reached"
fi

pid=""
# Unmounts what this test mounted, and removes the chroot only when nothing
# is mounted below it any more: a removal never reaches through a mount.
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  if mountpoint -q "$root/proc" 2>/dev/null; then
    umount "$root/proc" 2>/dev/null || umount -l "$root/proc" || true
  fi
  if grep -q " $root/" /proc/self/mounts; then
    echo "not removing $root: something is still mounted below it" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  rm -f "$work/Release" "$work/reach.log"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cleanup

status=0
fail() {
  echo "FAIL  $*"
  status=1
}
ok() {
  echo "ok    $*"
}

# The base system, bootstrapped once and unpacked from the cache after.
if [ ! -f "$base" ]; then
  echo "Bootstrapping a minimal Debian 12 from $mirror (once; cached in $base)"
  started=$(date +%s)
  # shellcheck disable=SC2086
  if ! debootstrap --variant=minbase $include bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
    tail -n 20 "$work/debootstrap.log"
    echo "debootstrap failed" >&2
    exit 1
  fi
  chroot "$root" apt-get clean
  tar -C "$root" -czf "$base.partial" .
  mv "$base.partial" "$base"
  rm -rf --one-file-system "$root"
  echo "bootstrapped in $(($(date +%s) - started)) s"
fi
mkdir "$root"
tar -C "$root" -xzf "$base"
mount -t proc proc "$root/proc"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
echo "$suites" | awk '{ print "deb", $1, $2, "main" }' >"$root/etc/apt/sources.list"
# No service starts in the chroot, and dpkg does not wait for the disk
# after each file of a system that is thrown away.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"

# Runs a command in the chroot as root, or as the normal user, with a clean
# environment; VAR=VALUE arguments before the command add to it.
as_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C DEBIAN_FRONTEND=noninteractive "$@"
}
as_user() {
  chroot --userspec=$user_id:$user_id "$root" env -i PATH=/usr/bin:/bin HOME=$home \
    USER=tester LANG=C "$@"
}
# Shows a command's output only when it fails.
quietly() {
  if "$@" >"$work/output" 2>&1; then return 0; fi
  tail -n 30 "$work/output"
  return 1
}
# Packages downloaded in an earlier run are offered to apt (it takes those
# that match its lists); those of this run are kept for the next.
restore_downloads() {
  find "$cache/archives" -name '*.deb' -exec cp {} "$root/var/cache/apt/archives/" \;
}
keep_downloads() {
  rm -f "$cache/archives/"*.deb
  find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp {} "$cache/archives/" \;
}
# Every path in the chroot but those of package management, logs,
# temporary files and homes.
file_list() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache/apt -o -path ./var/log \
    -o -path ./home -o -path ./root \) -prune -o -print | LC_ALL=C sort)
}

quietly as_root apt-get update || {
  echo "apt-get update failed in the chroot" >&2
  exit 1
}

# What the quick start and the test command would add to this system.
would_install() {
  # shellcheck disable=SC2046
  as_root apt-get -s install --no-install-recommends $(sh "$source/scripts/install-deps.sh" --list "$@") |
    sed -n 's/^Inst \([^ ]*\) .*/\1/p' | LC_ALL=C sort -u
}
would_install --window >"$work/window-packages"
would_install --tests >"$work/test-packages"
window_count=$(wc -l <"$work/window-packages")
test_count=$(wc -l <"$work/test-packages")
echo "on a minimal Debian 12: run.sh (install-deps.sh --window) adds $window_count packages," \
  "test.sh (install-deps.sh --tests) $test_count ($((test_count - $(would_install | wc -l)))" \
  "of them for LibreOffice Calc alone)"
if [ "$window_count" -gt 0 ] && [ "$test_count" -gt "$window_count" ] &&
  [ -z "$(LC_ALL=C comm -23 "$work/window-packages" "$work/test-packages")" ]; then
  ok "the window's packages are a proper part of the test command's"
else
  fail "the window's packages are no proper part of the test command's:" \
    "$(LC_ALL=C comm -23 "$work/window-packages" "$work/test-packages" | tr '\n' ' ')"
fi

# apt resolves the dependencies itself; nothing recommended comes along.
name=$(basename "$deb")
cp "$deb" "$root/tmp/$name"
restore_downloads
if quietly as_root sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$name"; then
  ok "apt installs the package and its dependencies"
else
  fail "apt installs the package and its dependencies"
  exit 1
fi
as_root dpkg-query -L tessellog >"$work/package-files"
version=$(dpkg-deb -f "$deb" Version)

# The programs as a normal user.
as_root useradd --create-home --home-dir $home --uid $user_id tester
check() {
  label="$1"
  shift
  if quietly "$@"; then ok "$label"; else fail "$label"; fi
}
prints() {
  expected="$1"
  shift
  "$@" >"$work/printed" 2>&1 && grep -q -e "$expected" "$work/printed" || {
    cat "$work/printed"
    return 1
  }
}
check "tessellog-convert --version" prints "$version" as_user tessellog-convert --version
check "tessellog-convert --help" prints "--start" as_user tessellog-convert --help
check "tessellog --version" prints "$version" as_user tessellog --version
check "tessellog --help" prints "tessellog" as_user tessellog --help
check "tessellog --version on the offscreen platform" \
  prints "$version" as_user QT_QPA_PLATFORM=offscreen tessellog --version

python3 "$source/tools/make_sample_log.py" "$root$home/trip.bin" --hours 3
chown $user_id:$user_id "$root$home/trip.bin"
"$reference" --start "05.03 06:00:00" -o "$work/expected.txt" "$root$home/trip.bin"
converts() {
  as_user sh -c "cd && tessellog-convert --start '05.03 06:00:00' trip.bin" &&
    cmp "$work/expected.txt" "$root$home/trip.txt"
}
check "tessellog-convert converts a log as the build does" converts
draws() {
  as_user sh -c "cd && tessellog-convert --start '05.03 06:00:00' --plot trip.png -o trip2.txt trip.bin" &&
    [ "$(head -c 4 "$root$home/trip.png" | od -An -c | tr -d ' ')" = '211PNG' ]
}
check "tessellog-convert --plot draws a PNG" draws

# The window: started on the offscreen platform with the log, it saves its
# settings when SIGTERM ends it. SIGTERM is sent once the program handles
# it (the handler comes with the window), as the process status shows.
handles_sigterm() {
  caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$caught" ] && [ $((0x$caught & 0x4000)) -ne 0 ]
}
window_saves() {
  # Not through as_user: the process started here must be the program.
  chroot --userspec=$user_id:$user_id "$root" env -i PATH=/usr/bin:/bin HOME=$home USER=tester \
    LANG=C QT_QPA_PLATFORM=offscreen tessellog "$home/trip.bin" >"$work/window.out" 2>&1 &
  pid=$!
  tries=0
  until handles_sigterm "$pid"; do
    tries=$((tries + 1))
    if [ $tries -ge 600 ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "the window program did not come up"
      cat "$work/window.out"
      return 1
    fi
    sleep 0.1
  done
  kill -TERM "$pid"
  code=0
  wait "$pid" || code=$?
  pid=""
  settings="$root$home/.config/brindlework/tessellog.reg"
  [ "$code" = 0 ] && grep -q "trip.bin" "$settings" || {
    echo "exit status $code"
    cat "$work/window.out"
    ls -R "$root$home/.config" 2>&1
    return 1
  }
}
check "the window starts offscreen and, ended by SIGTERM, saves its settings" window_saves

# The manual pages, with man-db and the German locale added (after the
# package: neither is its dependency).
if quietly as_root apt-get install -y -q --no-install-recommends man-db locales; then
  echo "de_DE.UTF-8 UTF-8" >"$root/etc/locale.gen"
  quietly as_root locale-gen || true
  # Formatted text without overstriking.
  man_page() {
    as_user MANPAGER=cat MANWIDTH=80 "$@" man tessellog | sed 's/.\x08//g'
  }
  check "man tessellog is English in the C locale" prints "^NAME" man_page LANG=C
  check "man tessellog is German under LANG=de_DE.UTF-8" prints "^ÜBERSICHT" man_page LANG=de_DE.UTF-8
else
  fail "man-db and locales install"
fi
keep_downloads

# The purge removes every file of the package.
check "apt purges the package" as_root apt-get purge -y -q tessellog
left=""
while IFS= read -r path; do
  if [ -f "$root$path" ] || [ -L "$root$path" ]; then left="$left $path"; fi
done <"$work/package-files"
if [ -z "$left" ]; then ok "no file of the package is left"; else fail "left:$left"; fi

# An install and a purge with the dependencies in place leave the file list
# as it was (caches that the package's triggers touched included).
file_list >"$work/before"
check "apt installs the package again" as_root sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$name"
check "and purges it again" as_root apt-get purge -y -q tessellog
file_list >"$work/after"
if cmp -s "$work/before" "$work/after"; then
  ok "the install and the purge leave the file list as it was"
else
  fail "the install and the purge changed the file list:"
  diff "$work/before" "$work/after" | sed -n 's/^[<>] /  /p' | head -n 40
fi
echo "chroot checks done in $(($(date +%s) - began)) s"
exit $status
