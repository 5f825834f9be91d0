#!/usr/bin/env bash
# fresh-ci.sh [COMMIT] - the first run on a new machine: CI's command
# (`CI=true bash .ci/run`, or FRESH_CI_COMMAND, e.g. './run package') on a
# clone of COMMIT (default HEAD) in a fresh
# Debian 12 root that has nothing but git and ca-certificates, as root, on a
# throwaway overlay (tools/debroot.sh), with ../shared/engines (Firebird's
# release tarballs) beside the clone when it exists here.  Prints the run's time and exits with
# its status.  The root is cached in build/roots/bookworm-fresh; the clone and
# the run's log go to build/fresh-ci/.
set -euo pipefail
cd "$(dirname "$0")/.."
commit=${1:-HEAD}
# shellcheck source=debroot.sh
. tools/debroot.sh
reason=$(debroot_skip_reason)
[ -z "$reason" ] || { echo "SKIPPED: $reason"; exit 0; }

root=$PWD/build/roots/bookworm-fresh
work=$PWD/build/fresh-ci
debroot_ensure bookworm "$root" git ca-certificates
rm -rf "$work"
mkdir -p "$work"
git clone -q --no-local . "$work/src"
git -C "$work/src" checkout -q --detach "$(git rev-parse "$commit")"
echo "fresh root: $root; clone of $(git rev-parse --short "$commit") in $work/src; log $work/ci.log"
start=$(date +%s)
rc=0
# Firebird's release tarballs, where the tests look for them: beside the
# source tree (read-only fixtures; without them the fb5 and fb6 tests skip).
engines=()
[ ! -d ../shared/engines ] || engines=(--bind "$(cd ../shared/engines && pwd):/root/shared/engines")
debroot_run "$root" --bind "$work/src:/root/src" "${engines[@]}" -- \
    bash -c "cd /root/src && ${FRESH_CI_COMMAND:-CI=true bash .ci/run} </dev/null" > "$work/ci.log" 2>&1 || rc=$?
echo "${FRESH_CI_COMMAND:-CI=true bash .ci/run}: exit $rc after $(( $(date +%s) - start )) s"
tail -n 30 "$work/ci.log"
exit "$rc"
