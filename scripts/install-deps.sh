#!/usr/bin/env bash
# Installs what building, running and testing PenRook needs: Debian packages (only
# those missing, so a prepared machine pays nothing) and the pinned npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git nodejs npm
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libgtest-dev libyaml-dev libzip-dev zlib1g-dev libicu-dev unzip python3
  libqpdf-dev libharfbuzz-dev
  webkit2gtk-driver xvfb xauth xdotool x11-utils dbus-x11 at-spi2-core python3-pyatspi
  clang-14 libclang-rt-14-dev poppler-utils imagemagick librsvg2-bin icnsutils
  desktop-file-utils appstream tesseract-ocr debootstrap lintian
  libenchant-2-2 hunspell-en-us hunspell-en-gb hunspell-en-au hunspell-en-ca hunspell-en-za
  gettext locales
)
# The faces the pages and their PDFs are drawn in (web/shared/fonts.css); the Debian
# package depends on the same list.
mapfile -t fonts < <(grep -v '^#' data/font-packages)
packages+=("${fonts[@]}")
if [ "${1:-}" = "--run-only" ]; then
  packages=(build-essential cmake pkg-config nodejs npm libgtk-3-dev libwebkit2gtk-4.1-dev
            nlohmann-json3-dev libgtest-dev libyaml-dev libzip-dev zlib1g-dev libicu-dev libqpdf-dev libharfbuzz-dev
            libenchant-2-2 hunspell-en-us hunspell-en-gb hunspell-en-au hunspell-en-ca hunspell-en-za
            gettext python3 "${fonts[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  # nodejs/npm may come from elsewhere on a developer's machine; a working node will do.
  if [ "$p" = nodejs ] || [ "$p" = npm ]; then command -v "${p/nodejs/node}" >/dev/null && continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales of the translation tests: the C library ignores LANGUAGE under the C
# locale, so a test in Chinese or Japanese runs under one of these.
for loc in zh_CN ja_JP en_US; do
  if ! locale -a 2>/dev/null | grep -qix "$loc.utf-\?8"; then
    echo "Making the locale $loc.UTF-8"
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd localedef -i "$loc" -c -f UTF-8 -A /usr/share/locale/locale.alias "$loc.UTF-8" || true
  fi
done

# npm ci only when the lock file changed since the last install.
if ! cmp -s package-lock.json node_modules/.penrook-lock 2>/dev/null; then
  npm ci --ignore-scripts --no-audit --no-fund
  cp package-lock.json node_modules/.penrook-lock
fi
