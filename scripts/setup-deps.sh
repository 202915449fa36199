#!/usr/bin/env bash
# Installs the Debian 12 packages Travesa builds, runs and is tested with.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-pdf-dev libqt6svg6 qt6-translations-l10n
  libsqlite3-dev sqlite3
  unixodbc-dev tdsodbc odbc-mdbtools libsqliteodbc
  libxml2-dev libxml2-utils libxslt1-dev xsltproc
  libssl-dev openssl
  zlib1g-dev libjpeg-dev libpng-dev libgif-dev libqrencode-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  qpdf poppler-utils zbar-tools python3 python3-aiosmtpd
  fonts-urw-base35 xvfb xauth locales
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# A comma-decimal locale, so the tests can check that numbers never follow
# the system's locale.
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO sed -i 's/^# *\(es_ES.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^es_ES.UTF-8 UTF-8' /etc/locale.gen || echo 'es_ES.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
