#!/usr/bin/env bash
# Installs every Debian package the project needs, prepares the locales the
# tests run under, builds the program (optimised, in build/, which the tests
# build on: see cmake/compilacao.sh) and opens it on the demonstration setup.
set -euo pipefail
cd "$(dirname "$0")"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev libssl-dev zlib1g-dev libjpeg-dev
  libcurl4-openssl-dev nlohmann-json3-dev libqrencode-dev
  xmlsec1 libxml2-utils openssl poppler-utils python3
  locales tzdata
  clang libclang-rt-14-dev
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev
  postgresql postgresql-client
  fonts-liberation2 fontconfig zbar-tools desktop-file-utils xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests run under the C locale and under pt_BR.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  $SUDO sed -i 's/^# *pt_BR.UTF-8 UTF-8/pt_BR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi

source cmake/compilacao.sh
cmake -S . -B "$VIZU_BUILD" "${VIZU_CONFIGURACAO[@]}"
cmake --build "$VIZU_BUILD" --target vizu vizu-autoridade-local

# The program on the demonstration setup (offscreen, saying so, without a
# display).
./run.sh
