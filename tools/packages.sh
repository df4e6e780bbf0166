# The Debian packages the project needs, and a helper that installs the missing
# ones. Sourced by ./run and ./test.

BUILD_PACKAGES=(
  cmake g++ make pkg-config
  libgtest-dev libbenchmark-dev
  qt6-base-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libxcb1-dev
)
TEST_PACKAGES=(
  xvfb xauth xdotool x11-apps x11-utils imagemagick libjpeg-turbo-progs python3 python3-xlib
  xclip file
  clang libclang-rt-14-dev libopencv-dev
)

ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}
