# shellcheck shell=bash
# Sourced by scripts/run and scripts/test: the build tree they share and the
# one way it is configured. Both configure it with the same options, so either
# command reuses whatever the other already built (configuring a tree again
# with other options would rebuild much of it). VT_SANITIZE=1 and
# VT_SANITIZE=thread build in trees of their own, build-asan and build-tsan.
#
#   build        the tree's folder
#   flags        its CMake options
#   configure    configures it (again), changing nothing when it is current

build="build"
flags=(-DVT_WERROR=ON -DVT_BUILD_BENCH=ON)
if [[ "${VT_SANITIZE:-0}" == 1 ]]; then
  build="build-asan"
  flags+=(-DVT_SANITIZE=ON)
elif [[ "${VT_SANITIZE:-0}" == thread ]]; then
  build="build-tsan"
  flags+=(-DVT_SANITIZE_THREAD=ON)
fi

# Real fixtures from other tools: the folder "shared" beside the checkout
# unless VT_SHARED_DIR names another one. The configured folder is recorded in
# the tree (the tests read it), so both commands give the same one.
VT_SHARED_DIR="${VT_SHARED_DIR:-$(cd .. && pwd)/shared}"

configure() {
  VT_SHARED_DIR="$VT_SHARED_DIR" cmake -S . -B "$build" -G Ninja "${flags[@]}"
}
