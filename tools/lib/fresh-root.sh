# Brand-new minimal Debian roots for the checks that must see what a new
# machine sees. Source this file; it defines:
#
#   fresh_root_tarball RELEASE   prints the path of a bare root of RELEASE
#                                (bookworm or trixie) that holds nothing but
#                                apt, as a tarball kept in $ORVANTA_ROOT_CACHE
#                                (/var/cache/orvanta by default). A kept file is
#                                used only when it is a regular file that tar
#                                can list; anything else is made anew.
#   fresh_root_unpack TARBALL DIR
#                                unpacks the tarball into the new folder DIR
#                                and gives it the host's name servers.
#   fresh_root_run DIR SCRIPT [ARG...]
#                                runs SCRIPT (a path inside the root) with bash
#                                as root inside DIR, with a clean environment,
#                                in a private mount and PID namespace: proc,
#                                dev and sys are mounted there only, so nothing
#                                stays mounted on the host and no process
#                                outlives the call.
#   fresh_root_remove DIR        deletes DIR unless something is still mounted
#                                below it.
#
# Everything here needs root (mmdebstrap, chroot, mounts).

fresh_root_mirror=http://deb.debian.org/debian

fresh_root_fail() {
  echo "fresh-root: $*" >&2
  return 1
}

# Whether $1 is a usable kept tarball: a regular file that tar lists whole.
fresh_root_tarball_ok() {
  [ -f "$1" ] && [ ! -L "$1" ] && tar -tf "$1" >/dev/null 2>&1 && tar -tf "$1" ./usr/bin/apt >/dev/null 2>&1
}

fresh_root_tarball() {
  local release=$1 cache=${ORVANTA_ROOT_CACHE:-/var/cache/orvanta}
  case "$release" in
    bookworm | trixie) ;;
    *) fresh_root_fail "unknown release '$release' (bookworm or trixie)" || return ;;
  esac
  local tarball=$cache/$release-apt.tar
  if fresh_root_tarball_ok "$tarball"; then
    echo "$tarball"
    return 0
  fi
  if [ -e "$tarball" ] || [ -L "$tarball" ]; then
    echo "fresh-root: $tarball is not a tarball of a root; making it anew" >&2
    rm -rf --one-file-system "$tarball"
  fi
  if ! command -v mmdebstrap >/dev/null; then
    echo "fresh-root: installing mmdebstrap" >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >&2
  fi
  mkdir -p "$cache" || return
  echo "fresh-root: making the bare $release root (kept in $tarball)" >&2
  # The partial file ends in .tar and the format is named as well: mmdebstrap
  # picks its output format from the name otherwise, and a name it does not
  # know makes a folder.
  local partial
  partial=$(mktemp "$cache/.$release-apt.XXXXXX.tar") || return
  if ! mmdebstrap --quiet --variant=apt --format=tar "$release" "$partial" \
    "deb $fresh_root_mirror $release main" \
    "deb $fresh_root_mirror $release-updates main" \
    "deb http://deb.debian.org/debian-security $release-security main" >&2; then
    rm -f "$partial"
    fresh_root_fail "mmdebstrap could not make the $release root" || return
  fi
  if ! fresh_root_tarball_ok "$partial"; then
    rm -rf --one-file-system "$partial"
    fresh_root_fail "mmdebstrap made no tarball of a root for $release" || return
  fi
  mv -f "$partial" "$tarball" || return
  echo "$tarball"
}

fresh_root_unpack() {
  local tarball=$1 dir=$2
  mkdir "$dir" || return
  tar -xf "$tarball" -C "$dir" || return
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
}

fresh_root_run() {
  local dir=$1
  shift
  unshare --mount --pid --fork --propagation private bash -c '
    set -e
    root=$1
    shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --make-rslave "$root/dev"
    mount -t sysfs sysfs "$root/sys"
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      /bin/bash "$@"
  ' fresh-root "$dir" "$@"
}

fresh_root_remove() {
  local dir=$1
  # The mounts lived in a namespace that is gone by now; refuse to delete if
  # anything is still mounted below the root all the same (it would be /dev).
  if findmnt -rn -o TARGET | grep -q "^$dir"; then
    echo "fresh-root: something is still mounted below $dir; left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$dir"
}
