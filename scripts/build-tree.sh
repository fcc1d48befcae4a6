# shellcheck shell=bash
# Sourced by scripts/run and scripts/test: the build tree they share and the
# one way it is configured. Both configure it with the same options, so either
# command reuses whatever the other already built (configuring a tree again
# with other options would rebuild much of it). VT_SANITIZE=1 and
# VT_SANITIZE=thread build in trees of their own, build-asan and build-tsan.
#
#   build        the tree's folder
#   flags        its CMake options
#   configure    configures it when it is not configured with these options
#                yet; otherwise ninja runs CMake again itself when a
#                CMakeLists.txt changes, so a start with nothing to build
#                costs nothing here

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
# (CMake's default) unless VT_SHARED_DIR names another one. The tree records
# the folder (the tests read it there), and keeps it until one is named: a
# later command without VT_SHARED_DIR leaves it as it is.
if [[ -n "${VT_SHARED_DIR:-}" ]]; then
  flags+=("-DVT_SHARED_DIR:PATH=$(realpath -m -- "$VT_SHARED_DIR")")
fi

# The value the tree's cache holds for a variable ("" when none).
cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null
}

# Whether the tree is configured, from this checkout, with every option given.
# The checkout is compared as a folder, not as a path: CMake records the one
# the shell names, a symbolic link's where one leads here.
configured() {
  [[ -f "$build/build.ninja" && "$(cached CMAKE_GENERATOR)" == Ninja \
     && "$(cached CMAKE_HOME_DIRECTORY)" -ef . ]] || return 1
  local flag name value
  for flag in "${flags[@]}"; do
    name=${flag#-D}
    name=${name%%=*}
    value=${flag#*=}
    [[ "$(cached "${name%%:*}")" == "$value" ]] || return 1
  done
}

configure() {
  configured || cmake -S . -B "$build" -G Ninja "${flags[@]}"
}
