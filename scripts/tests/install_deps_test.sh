#!/bin/sh
# install-deps.sh waits for a package manager lock that another program
# holds, says so, and gives up with a message after its bounded wait. apt-get
# and dpkg-query are stand-ins on the PATH: one package is missing, and
# apt-get reports a held lock for its first calls.
# Usage: install_deps_test.sh INSTALL_DEPS_SCRIPT
set -eu
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
# Every package is installed but the one named "missing-package".
for last; do :; done
[ "$last" = missing-package ] && exit 1
printf 'install ok installed'
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
# Refuses while the count of held calls lasts, then records what it did.
held=$(cat "$STUB_DIR/held")
if [ "$held" -gt 0 ]; then
  echo $((held - 1)) >"$STUB_DIR/held"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
echo "$*" >>"$STUB_DIR/calls"
STUB
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"
export STUB_DIR="$work" PATH="$work/bin:$PATH" TESSELLOG_APT_POLL=1
status=0
fail() {
  echo "FAILED: $*"
  status=1
}

# Held for two calls: waits, says so once, then installs.
echo 2 >"$work/held"
: >"$work/calls"
code=0
TESSELLOG_APT_WAIT=30 sh "$script" missing-package >"$work/out" 2>"$work/err" || code=$?
[ "$code" = 0 ] || fail "a lock released in time: exit $code: $(cat "$work/err")"
[ "$(grep -c "waiting for it, at most 30 seconds" "$work/err")" = 1 ] ||
  fail "no single note of the wait: $(cat "$work/err")"
grep -q "install -y -qq --no-install-recommends missing-package" "$work/calls" ||
  fail "not installed after the wait: $(cat "$work/calls")"

# Held for good: gives up after the wait with a message.
echo 1000 >"$work/held"
: >"$work/calls"
code=0
started=$(date +%s)
TESSELLOG_APT_WAIT=3 sh "$script" missing-package >"$work/out" 2>"$work/err" || code=$?
took=$(($(date +%s) - started))
[ "$code" = 1 ] || fail "a lock held for good: exit $code"
grep -q "the package manager has been busy for 3 seconds" "$work/err" ||
  fail "no message at the end of the wait: $(cat "$work/err")"
[ "$took" -le 10 ] || fail "gave up after $took seconds, not about 3"
[ ! -s "$work/calls" ] || fail "apt-get went ahead: $(cat "$work/calls")"

# Another failure is not waited for.
echo 0 >"$work/held"
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "E: Unable to locate package missing-package" >&2
exit 100
STUB
code=0
TESSELLOG_APT_WAIT=30 sh "$script" missing-package >"$work/out" 2>"$work/err" || code=$?
[ "$code" = 1 ] || fail "another failure: exit $code"
grep -q "Unable to locate package" "$work/err" || fail "the failure is not shown: $(cat "$work/err")"
! grep -q "waiting" "$work/err" || fail "waited for another failure"
exit $status
