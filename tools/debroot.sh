#!/usr/bin/env bash
# debroot.sh - Debian roots made with debootstrap, for tests that need a
# clean system or another Debian release (a package installed as a DBA
# would, a newer Firebird).  Source it from bash; root only.
#
#   debroot_mirror                 the archive URL apt already uses here
#   debroot_ensure [--arch ARCH] [--add-arch ARCH] SUITE DIR PKG...
#                                  a minbase root of SUITE in DIR holding PKG
#                                  (installed with apt inside the root); made
#                                  once, then reused and brought up to date
#                                  with the archive.  --arch: a root of
#                                  another architecture (arm64), its programs
#                                  run by qemu-user-static through binfmt_misc
#                                  while the root is made or brought up to
#                                  date, and only then (debroot_binfmt).
#                                  --add-arch: dpkg in the root also takes
#                                  packages of ARCH (PKG:ARCH), e.g. the
#                                  target libraries of a cross compiler
#   debroot_binfmt ARCH on|off     ARCH's programs run through the host's
#                                  qemu-ARCH-static (binfmt_misc mounted if it
#                                  was not, the interpreter registered under a
#                                  name of this script's); off undoes both
#   debroot_run DIR [--pid] [--bind HOST:INSIDE]... [--] CMD...
#                                  CMD inside the root, in a mount namespace
#                                  of its own, on a throwaway overlay: nothing
#                                  it does (packages, configuration, files)
#                                  reaches DIR, and its /proc, /dev and a
#                                  fresh /tmp go away with it.  Each --bind
#                                  mounts a host file or directory at INSIDE.
#                                  With --pid, also in a process namespace of
#                                  its own: its ps sees only its processes
#                                  (an installer that refuses to run beside
#                                  another server), and whatever it leaves
#                                  running (daemons) ends with it.
#                                  A TERM, INT or HUP sent to it is passed
#                                  on to CMD, and it ends when CMD ends.
#   debroot_skip_reason            why no root can be made here, or nothing
#
# As a command, `debroot.sh run DIR ...` is debroot_run in place of the
# calling process: its process id is the one of the shell that waits on
# CMD, so that a signal (or a parent-death signal set with setpriv) reaches
# CMD, as for a server started in the root.
#
# The host's own system and configuration are never touched.

debroot_mirror() {
    local url
    url=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
          grep -v security | head -n 1)
    [ -n "$url" ] || url=$(sed -n 's/^deb[[:space:]]\{1,\}\(http[^[:space:]]*\).*/\1/p' /etc/apt/sources.list 2>/dev/null |
                           grep -v security | head -n 1)
    echo "${url:-http://deb.debian.org/debian}"
}

debroot_skip_reason() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "needs root (debootstrap, chroot and mount namespaces)"
    elif ! command -v debootstrap >/dev/null || ! command -v unshare >/dev/null; then
        echo "needs debootstrap (apt-get install debootstrap)"
    fi
}

# The root is built in DIR.new and renamed when complete, so that a run
# interrupted half-way leaves nothing that looks usable.  Inside, apt runs
# with the root's own sources list, of SUITE.
debroot_ensure() {
    local arch= add_arch= mirror rc=0
    while [ $# -gt 0 ]; do
        case $1 in
            --arch) arch=$2; shift 2 ;;
            --add-arch) add_arch=$2; shift 2 ;;
            *) break ;;
        esac
    done
    local suite=$1 dir=$2
    shift 2
    mirror=$(debroot_mirror)
    if [ -n "$arch" ]; then
        debroot_binfmt "$arch" on || return 1
    fi
    _debroot_make "$suite" "$dir" "$mirror" "$arch" "$add_arch" "$@" || rc=$?
    if [ -n "$arch" ]; then
        debroot_binfmt "$arch" off
    fi
    return "$rc"
}

_debroot_make() {
    local suite=$1 dir=$2 mirror=$3 arch=$4 add_arch=$5
    shift 5
    if [ ! -e "$dir/.debroot-complete" ]; then
        rm -rf "$dir" "$dir.new"
        mkdir -p "$(dirname "$dir")"
        echo "debroot: debootstrap $suite${arch:+ ($arch)} into $dir ($mirror)" >&2
        if [ -z "$arch" ]; then
            debootstrap --variant=minbase "$suite" "$dir.new" "$mirror" >"$dir.new.log" 2>&1
        else
            # The first stage unpacks; the second runs the root's own
            # programs, through qemu.
            debootstrap --arch="$arch" --foreign --variant=minbase "$suite" "$dir.new" "$mirror" \
                >"$dir.new.log" 2>&1 &&
            chroot "$dir.new" /debootstrap/debootstrap --second-stage >>"$dir.new.log" 2>&1
        fi || {
            tail -n 20 "$dir.new.log" >&2
            return 1
        }
        rm -f "$dir.new.log"
        # A minbase root has no hosts file: localhost would not resolve.
        printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n' > "$dir.new/etc/hosts"
        if [ -n "$add_arch" ]; then
            chroot "$dir.new" dpkg --add-architecture "$add_arch" || return 1
        fi
        touch "$dir.new/.debroot-complete"
        mv "$dir.new" "$dir"
    fi
    # Up to date with the archive: a no-op when the packages are current.
    _debroot_chroot "$dir" sh -c 'apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null &&
        apt-get clean' sh "$@"
}

# The binfmt_misc entry names qemu-user-static's magic and mask for the
# architecture (/usr/share/binfmts/qemu-ARCH); "F": the interpreter is
# opened now, so that it also runs programs inside a chroot.  Each process
# that turns it on leaves a mark in /run (its process id); off takes the
# mark away, and the entry (and binfmt_misc, when it was mounted here) goes
# with the last live one, so that runs side by side keep it while any of
# them needs it.  An entry of that name made by anything else stays.
_debroot_binfmt_name() { echo "tavudf-qemu-$1"; }
debroot_binfmt() {
    local arch=$1 state=$2 qarch name fs=/proc/sys/fs/binfmt_misc mark m live=
    case $arch in
        arm64|aarch64) qarch=aarch64 ;;
        *) echo "debroot: no qemu interpreter known for $arch" >&2; return 1 ;;
    esac
    name=$(_debroot_binfmt_name "$qarch")
    mark=/run/debroot-binfmt-$name.$$
    if [ "$state" = on ]; then
        if [ ! -e "$fs/register" ]; then
            mount -t binfmt_misc binfmt_misc "$fs" || return 1
            touch /run/debroot-binfmt-mounted
        fi
        if [ ! -e "$fs/$name" ]; then
            local magic mask
            magic=$(sed -n 's/^magic //p' "/usr/share/binfmts/qemu-$qarch")
            mask=$(sed -n 's/^mask //p' "/usr/share/binfmts/qemu-$qarch")
            [ -n "$magic" ] && [ -x "/usr/bin/qemu-$qarch-static" ] || {
                echo "debroot: needs qemu-user-static" >&2
                return 1
            }
            printf ':%s:M::%s:%s:/usr/bin/qemu-%s-static:F\n' "$name" "$magic" "$mask" "$qarch" > "$fs/register"
            touch "/run/debroot-binfmt-$name.made"
        fi
        touch "$mark"
    else
        rm -f "$mark"
        for m in /run/debroot-binfmt-"$name".[0-9]*; do
            [ -e "$m" ] || continue
            if kill -0 "${m##*.}" 2>/dev/null; then live=1; else rm -f "$m"; fi
        done
        [ -z "$live" ] || return 0
        if [ -e "/run/debroot-binfmt-$name.made" ]; then
            [ ! -e "$fs/$name" ] || echo -1 > "$fs/$name"
            rm -f "/run/debroot-binfmt-$name.made"
        fi
        if [ -e /run/debroot-binfmt-mounted ] && ! ls "$fs" | grep -qv '^register$\|^status$'; then
            umount "$fs" && rm -f /run/debroot-binfmt-mounted
        fi
    fi
}

# chroot with /proc and /dev, in a private mount namespace (for the root's
# own upkeep: changes stay in DIR).
_debroot_chroot() {
    local dir=$1
    shift
    unshare --mount --propagation private -- sh -c '
        dir=$1; shift
        mount --bind "$dir" "$dir" &&
        mount -t proc proc "$dir/proc" &&
        mount --rbind /dev "$dir/dev" &&
        exec chroot "$dir" "$@"' sh "$dir" "$@"
}

debroot_run() {
    local dir=$1 binds=() pidns=()
    shift
    while [ $# -gt 0 ]; do
        case $1 in
            --bind) binds+=("$2"); shift 2 ;;
            --pid) pidns=(--pid --fork); shift ;;
            --) shift; break ;;
            *) break ;;
        esac
    done
    ${_debroot_exec:+exec} unshare --mount --propagation private "${pidns[@]}" -- bash -c '
        set -e
        dir=$1 nbinds=$2; shift 2
        binds=("${@:1:$nbinds}"); shift "$nbinds"
        scratch=$(mktemp -d /tmp/debroot.XXXXXX)
        mount -t tmpfs tmpfs "$scratch"
        mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
        mount -t overlay overlay \
            -o "lowerdir=$dir,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/root"
        r=$scratch/root
        mount -t proc proc "$r/proc"
        mount --rbind /dev "$r/dev"
        mount -t tmpfs tmpfs "$r/tmp"
        for b in "${binds[@]}"; do
            host=${b%%:*} inside=${b#*:}
            if [ -d "$host" ]; then mkdir -p "$r$inside"; else mkdir -p "$(dirname "$r$inside")"; touch "$r$inside"; fi
            mount --bind "$host" "$r$inside"
        done
        # In the background (with the same standard input) so that signals
        # can be passed on; waited for again after each one.
        chroot "$r" "$@" 0<&0 &
        child=$!
        trap "kill -TERM $child 2>/dev/null || true" TERM INT HUP
        rc=0
        wait "$child" || rc=$?
        while kill -0 "$child" 2>/dev/null; do rc=0; wait "$child" || rc=$?; done
        umount -R -l "$scratch"
        rmdir "$scratch"
        exit "$rc"' bash "$dir" "${#binds[@]}" "${binds[@]}" "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case ${1:-} in
        run) shift; _debroot_exec=1 debroot_run "$@" ;;
        *) echo "usage: $0 run DIR [--bind HOST:INSIDE]... [--] CMD..." >&2; exit 2 ;;
    esac
fi
