# The Debian packages the project needs, and a helper that installs the missing
# ones. Sourced by ./run, ./test and bench/batch_bench.sh.

BUILD_PACKAGES=(
  cmake g++ make pkg-config
  libgtest-dev
  python3-dev python3-numpy python3-pybind11
  qt6-base-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libxcb1-dev libtiff-dev libexif-dev
  libwebp-dev libheif-dev libjxl-dev libdeflate-dev libopenslide-dev
)
# Dask's distributed scheduler, which python3 -m swivlet.cluster runs on (its
# tests start dask-scheduler and dask-worker), and the cryptography its local
# cluster makes its TLS key and certificate with.
CLUSTER_PACKAGES=(python3-distributed python3-dask python3-cryptography)
# A virtual screen: ./run installs it when there is no display to name a way
# round, and the end-to-end tests run the window on it.
HEADLESS_PACKAGES=(xvfb xauth)
# pip's build of the module in a virtual environment (python3-venv brings pip),
# and the PyTorch that swivlet.torch's datasets are tested in.
PIP_PACKAGES=(python3-venv python3-pip python3-setuptools python3-wheel)
TORCH_PACKAGES=(python3-torch python3-torchvision)
# python3-opencv: cv2.boxPoints, the definition the rect format is tested against.
# python3-tifffile makes the SVS-style pyramid the slide tests read, and
# python3-openslide reads each pyramid's levels for them to compare against.
TEST_PACKAGES=(
  "${HEADLESS_PACKAGES[@]}" xdotool x11-apps x11-utils imagemagick libjpeg-turbo-progs
  python3 python3-xlib xclip file
  clang libclang-rt-14-dev libbenchmark-dev libopencv-dev
  libvips-tools python3-numpy python3-pil python3-pytest python3-hypothesis mypy python3-opencv
  python3-torch python3-torchvision
  man-db groff-base bash clang-format
  webp libheif-examples libjxl-tools libgs-common python3-tifffile python3-openslide
  "${CLUSTER_PACKAGES[@]}" "${PIP_PACKAGES[@]}" "${TORCH_PACKAGES[@]}"
)
# Only for bench/batch_bench.py, bench/python_bench.py, bench/slide_bench.py and
# bench/torch_bench.py, run by hand: their OpenCV, OpenSlide and torchvision
# anchors, and the slide's maker.
BENCH_PACKAGES=(python3-opencv python3-numpy libvips-tools python3-openslide python3-tifffile
  "${TORCH_PACKAGES[@]}")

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

# Configures build/ with the given options, showing only the lines that say
# what the build leaves out (a missing optional package).
configure_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" | { grep -F "not found (Debian: " || true; }
}
