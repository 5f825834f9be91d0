# fb5root.sh - the Debian 12 root into which tests install Firebird 5.0 from
# its release tarball with the tarball's own install.sh, as a DBA does on a
# fresh machine.  Source it from bash (root only); it uses debroot.sh.
#
#   FB5ROOT_PACKAGES        what install.sh and the engine need in a minbase
#                           root: ps (procps), /etc/services (netbase), and
#                           fbtarball.sh's FBTARBALL_PACKAGES
#   fb5root_ensure DIR      the root in DIR (build/roots/bookworm-fb5), made
#                           once with debroot_ensure and reused; Firebird is
#                           never installed into it: each test runs
#                           install.sh on debroot_run's throwaway overlay,
#                           with --pid (install.sh refuses to run while ps
#                           shows any other Firebird server)

# shellcheck source=debroot.sh
. "$(dirname "${BASH_SOURCE[0]}")/debroot.sh"
# shellcheck source=fbtarball.sh
. "$(dirname "${BASH_SOURCE[0]}")/fbtarball.sh"

FB5ROOT_PACKAGES=(procps netbase "${FBTARBALL_PACKAGES[@]}")

fb5root_ensure() {
    debroot_ensure bookworm "$1" "${FB5ROOT_PACKAGES[@]}"
}
