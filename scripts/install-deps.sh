#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Only what dpkg reports missing is installed, so a second run costs nothing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # fuzzing (scripts/fuzz.sh): clang and its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # libraries
  libwxgtk3.2-dev libglew-dev libgl-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libfreeimage-dev portaudio19-dev libjack-jackd2-dev libportmidi-dev libmozjs-102-dev
  liboscpack-dev liblo-dev libconfig-dev libconfig++-dev libtinyxml-dev libmuparser-dev
  libopencv-dev libtinyobjloader-dev libstb-dev libsquish-dev liblz4-dev
  liblzf-dev libsoundtouch-dev libglm-dev zlib1g-dev
  # update check and shader pack download: HTTPS, and the packs' SHA-256
  libcurl4-openssl-dev libssl-dev
  # the settings password's salted hash (crypt, yescrypt)
  libcrypt-dev
  # tests and their peers
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool
  libgl1-mesa-dri mesa-utils liblo-tools
  # SVG renders that the flat SVG meshes are checked against
  librsvg2-bin
  # Art-Net peer of the DMX tests (olad on loopback)
  ola
  # XPath checks of written XML
  libxml2-utils
  # desktop tools the program runs (file opener, screen saver, the file browser's trash)
  xdg-utils x11-xserver-utils libglib2.0-bin
  # tests: X test extension for real keys, locale sources for the comma-locale test
  libxtst6 locales
  # tests: windows drawn off-screen each (Composite), so obscured ones read back whole
  libxcomposite-dev
  # resources
  imagemagick fonts-dejavu-core fontforge
  # effect packs: zipped, their shaders checked with glslangValidator;
  # show files' entries listed (zipinfo) and unpacked beside the program's own
  zip unzip glslang-tools
  # movies and sound in tests: fixtures and oracles, a paced audio device
  ffmpeg sox jackd2
  # the output published as a video source; its tests run a private daemon and a consumer
  libpipewire-0.3-dev pipewire-bin gstreamer1.0-pipewire gstreamer1.0-tools
  # two instances in network namespaces of their own
  iproute2 util-linux
  # the lighting console peer of the CITP tests
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
