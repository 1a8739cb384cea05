#!/usr/bin/env bash
# Installs what Kvillar needs to build, run and test on Debian 12. As root it installs the
# missing packages itself; otherwise it prints the exact command to run.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev
  libgl-dev libcap-dev zlib1g-dev  # zlib: the port check reads /proc/config.gz, the record file
  libdeflate-dev  # the record file's chunks read back 2-3 times faster than zlib inflates them
  libsystemd-dev  # sd-bus: real time for the time-keeping threads asked of RealtimeKit
  dbus-daemon  # a bus of the test's own, with a stand-in RealtimeKit, for the client's test
  libgtest-dev libgmock-dev
  fonts-liberation2 fonts-dejavu-core
  qt6-translations-l10n  # Qt's own dialogs and buttons in the program's language
  # The program's translations: lupdate and lrelease, and Qt's CMake functions that run them.
  qt6-l10n-tools qt6-tools-dev
  clang-format python3
  gtkwave  # its vcd2fst and fst2vcd check the dumps Kvillar saves
  # The record's files opened with the programs users open them with: GTKWave's own loader
  # under a virtual X server, libsigrok (PulseView's reader) and LibreOffice Calc.
  xvfb xauth sigrok-cli libreoffice-calc-nogui
  # Install and package: icons drawn from the SVG, the checks of the desktop entry, metainfo and
  # man page, and what cpack needs for a Debian package with computed dependencies.
  librsvg2-bin desktop-file-utils appstream man-db groff-base dpkg-dev file
  # The Debian package's own check, and the packaged windows' class and icon read from X.
  lintian x11-utils
  # The MIME database and gio, which resolve a dump's type and the program it opens with.
  shared-mime-info libglib2.0-bin
)
if [[ "${1:-}" == "--with-vm" ]]; then
  # The integration rig boots a small Linux guest with four emulated UARTs.
  packages+=(qemu-system-x86 busybox-static python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Kvillar needs these Debian packages, which are not installed:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
