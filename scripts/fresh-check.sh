#!/usr/bin/env bash
# Proves PenRook on a machine that has nothing but what scripts/install-deps.sh
# installs: builds a minimal Debian 12 root with debootstrap from the Debian archive
# this machine already uses, copies the checkout in (uncommitted changes included) and
# runs there, as a new user would:
#   1. scripts/test.sh, the whole suite, on Debian's own Node.js;
#   2. the start-up frames test ten times in a row;
#   3. the PDF and font tests again with the fonts other packages often bring along;
#   4. scripts/package.sh, then the package installed with apt, run, checked
#      (desktop-file-validate, appstreamcli, lintian) and removed without a trace.
# The root takes this machine's certificate bundle and proxy settings, as a machine
# behind a company proxy needs. Needs root; takes half an hour or more. Each step's
# time is printed at the end. FRESH_KEEP=1 keeps the root for a look afterwards.
set -euo pipefail
# One block, read whole before it runs: editing the checkout while a check runs (for
# half an hour) cannot change the script under it.
{
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "fresh-check.sh: run as root (debootstrap, chroot, mounts)" >&2; exit 2; }

# Everything below runs in a mount namespace of its own, so no mount outlives the
# script, whatever stops it.
if [ -z "${PENROOK_FRESH_NS:-}" ]; then
  PENROOK_FRESH_NS=1 exec unshare --mount --propagation private -- "$0" "$@"
fi

scripts/install-deps.sh >/dev/null
checkout=$PWD
# The copy has no .git: the build takes the commit from the environment.
commit=$(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)

# The Debian archive and its security archive, as this machine's apt sources name them.
sources() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i, $(i + 1); break } }'
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      { uri = ""; suites = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); uri = u[1] }
          if ($i ~ /^Suites:/) { sub(/^Suites:[ \t]*/, "", $i); suites = $i }
        }
        n = split(suites, s, /[ \t]+/); for (j = 1; j <= n; j++) if (uri != "") print uri, s[j] }' "$f"
  done
}
mirror=$(sources | awk '$2 == "bookworm" { print $1; exit }')
security=$(sources | awk '$2 == "bookworm-security" { print $1; exit }')
[ -n "$mirror" ] || { echo "fresh-check.sh: no Debian 12 (bookworm) archive in this machine's apt sources" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/var/tmp}/penrook-fresh.XXXXXX")
chmod 755 "$root" # a root folder as a real system has it: apt's own user must enter it
cleanup() {
  # Mounts first (deepest first), so that removing the root never reaches /dev.
  findmnt -rn -o TARGET | grep -F "$root" | sort -r | while read -r m; do umount -l "$m" || true; done
  if [ "${FRESH_KEEP:-}" = 1 ]; then echo "The root is kept in $root"; else rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT

times=()
step() { # name, command…
  local name=$1 start=$SECONDS rc=0
  shift
  echo "=== $name"
  "$@" || rc=$?
  times+=("$(printf '%-44s %3d min %02d s%s' "$name" $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)) \
    "$([ $rc -eq 0 ] || echo '  FAILED')")")
  return $rc
}

make_root() {
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -30 "$root.debootstrap.log"; exit 1; }
  rm -f "$root.debootstrap.log"
  {
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
  } >"$root/etc/apt/sources.list"
  # The host's certificates, also where a later update-ca-certificates looks, and its
  # proxy settings for apt.
  mkdir -p "$root/usr/local/share/ca-certificates" "$root/etc/ssl/certs"
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
  apt-config dump | grep -i '::proxy' | sed 's/$/;/' >"$root/etc/apt/apt.conf.d/90host-proxy" || true
  # The checkout as it is now, without what its builds and npm made.
  mkdir -p "$root/src/penrook"
  git -C "$checkout" ls-files -z --cached --others --exclude-standard |
    (cd "$checkout" && tar --null -T - -cf -) | tar -C "$root/src/penrook" -xf -
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

mounts() {
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
  mount -t tmpfs -o mode=1777 tmp "$root/tmp"
}

# A command inside the root, from the checkout, with a clean environment.
inside() {
  local env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
             DEBIAN_FRONTEND=noninteractive NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
             PENROOK_GIT_COMMIT="$commit")
  local v
  for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
    [ -z "${!v:-}" ] || env+=("$v=${!v}")
  done
  chroot "$root" /usr/bin/env -i "${env[@]}" /bin/bash -c "cd /src/penrook && $1"
}

# The page and application tests named by the pattern $1, under the X server and D-Bus
# session that scripts/test.sh uses, without root's file powers.
ui_tests() {
  inside "cd build && WEBKIT_DISABLE_DMABUF_RENDERER=1 xvfb-run -a -s '-screen 0 1600x1000x24' dbus-run-session -- \
    setpriv --inh-caps=-dac_override,-dac_read_search,-fowner,-linux_immutable \
            --bounding-set=-dac_override,-dac_read_search,-fowner,-linux_immutable -- \
    ctest --output-on-failure $1"
}

dark_start_ten() {
  local i
  for i in $(seq 10); do
    echo "--- app/dark_start, run $i of 10"
    ui_tests "-R '^app/dark_start\$'" || return 1
  done
}

extra_fonts() {
  inside "apt-get install -y -qq --no-install-recommends fonts-droid-fallback fonts-urw-base35 fonts-noto-mono >/dev/null" ||
    return 1
  ui_tests "-R '^(app/pdf_export|web/fonts)\$'"
}

package_round_trip() {
  inside "scripts/package.sh"
  inside 'set -e
    deb=$(ls build-package/penrook_*_amd64.deb)
    before=$(mktemp); after=$(mktemp)
    find / -xdev \( -path /proc -o -path /tmp -o -path /src -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) -prune -o -print | sort >"$before"
    apt-get install -y -qq "./$deb" >/dev/null
    dpkg-query -W -f="\${Package} \${Version}\n  Depends: \${Depends}\n" penrook
    penrook --version
    desktop-file-validate /usr/share/applications/app.penrook.PenRook.desktop
    appstreamcli validate --no-net /usr/share/metainfo/app.penrook.PenRook.metainfo.xml
    lintian --fail-on error "$deb" || { echo "lintian found errors"; exit 1; }
    apt-get remove -y -qq penrook >/dev/null
    find / -xdev \( -path /proc -o -path /tmp -o -path /src -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) -prune -o -print | sort >"$after"
    if ! diff "$before" "$after"; then echo "apt remove left the lines above behind"; exit 1; fi
    if dpkg-query -W -f="\${Status}" penrook 2>/dev/null | grep -q .; then
      echo "dpkg still knows penrook: $(dpkg-query -W -f="\${Status}" penrook)"; exit 1
    fi
    echo "installed, run, validated and removed without a trace"'
}

status=0
step "debootstrap and the checkout copied in" make_root || exit 1
mounts
step "scripts/test.sh (packages, builds, every test)" inside "apt-get update -qq && scripts/test.sh" || status=1
inside "node --version | sed 's/^/Node.js /'"
step "app/dark_start ten times in a row" dark_start_ten || status=1
step "PDF and font tests with the extra fonts" extra_fonts || status=1
if [ -x scripts/package.sh ]; then
  step "package built, installed, run and removed" package_round_trip || status=1
else
  echo "=== no scripts/package.sh in this checkout"; status=1
fi

echo
printf '%s\n' "${times[@]}"
printf '%-44s %3d min %02d s\n' "in all" $((SECONDS / 60)) $((SECONDS % 60))
[ $status -eq 0 ] && echo "fresh-check: green" || echo "fresh-check: FAILED"
exit $status
}
