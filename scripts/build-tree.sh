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
#                and this checkout's source folders yet; otherwise ninja runs
#                CMake again itself when a CMakeLists.txt changes, so a start
#                with nothing to build costs nothing here. A tree CMake
#                cannot configure here (carried from another folder, or made
#                with another generator) is made afresh, keeping the VT_
#                settings it was given.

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

# Where the tree records the source folders it was configured with.
folders_record="$build/source-folders"

# The value the tree's cache holds for a variable ("" when none).
cached() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null
}

# The checkout's folders that hold a CMakeLists.txt, one a line. CMake takes
# in some only when they exist (tools/, the application's pages), and ninja
# runs CMake again only when a file CMake read changes, so a folder that
# appears later is seen here. Build trees (those holding a CMakeCache.txt,
# whatever their name) and hidden folders are passed over.
source_folders() {
  local folder folders=()
  for folder in */; do
    [[ ! -d "$folder" || -e "$folder/CMakeCache.txt" ]] || folders+=("${folder%/}")
  done
  if ((${#folders[@]})); then
    find "${folders[@]}" -name CMakeLists.txt -printf '%h\n' | LC_ALL=C sort
  fi
}

# Whether the tree is configured, from this checkout, with every option given
# and the source folders it has now. The checkout is compared as a folder,
# not as a path: CMake records the one the shell names, a symbolic link's
# where one leads here.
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
  [[ -f "$folders_record" && "$(source_folders)" == "$(<"$folders_record")" ]]
}

# The project's own settings the tree holds, as CMake options, one a line.
# The fixture folder goes only when it is the default of the checkout the
# tree was made for: the new place has a default of its own.
vt_settings() {
  local default
  default="$(dirname -- "$(cached CMAKE_HOME_DIRECTORY)")/shared"
  grep -E '^VT_[A-Z0-9_]+:(BOOL|STRING|PATH|FILEPATH)=' "$build/CMakeCache.txt" \
    | grep -vxF "VT_SHARED_DIR:PATH=$default" | sed 's/^/-D/' || true
}

# Empties the tree, to be configured anew, keeping the project's own settings
# it held in configure's "carried" (a variable of the caller).
afresh() {
  echo "$1 Building it afresh here, with the VT_ settings it had (a full build)." >&2
  mapfile -t carried < <(vt_settings)
  if [[ -L "$build" ]]; then
    # A link to a tree kept elsewhere (another disk, say) stays one: the
    # tree it leads to is emptied instead.
    find "$build/" -mindepth 1 -delete
  else
    rm -rf -- "$build"
  fi
}

# A tree CMake cannot configure again here is made afresh: one carried from
# the folder it was made in (a checkout moved, renamed or copied with it), or
# one made with another generator than Ninja. Nothing in either can be
# reused: every command in a carried tree names the folders it was made in
# (and the tests hold the checkout's path), and ninja knows nothing of what
# another generator built, so it would build it all again anyway. A tree made
# here for another checkout is that checkout's: it is left as it is.
configure() {
  configured && return 0
  local made home generator carried=() folders
  if [[ -f "$build/CMakeCache.txt" ]]; then
    made=$(cached CMAKE_CACHEFILE_DIR)
    home=$(cached CMAKE_HOME_DIRECTORY)
    generator=$(cached CMAKE_GENERATOR)
    if [[ -n "$made" && ! "$made" -ef "$build" ]]; then
      afresh "$build was made in $made, and every command in it names that folder: this checkout was moved or copied with it."
    elif [[ -n "$home" && ! "$home" -ef . ]]; then
      echo "$build is the build tree of $home, not of this checkout: move it away or delete it, then run this again." >&2
      return 1
    elif [[ "$generator" != Ninja || -n "$(cached CMAKE_EXTRA_GENERATOR)" ]]; then
      afresh "$build was made with the generator ${generator:-(none)}, not Ninja, which scripts/run and scripts/test build with."
    fi
  fi
  folders=$(source_folders)
  # A setting carried from an older tree may be one the project reads no more.
  cmake -S . -B "$build" -G Ninja ${carried[@]:+--no-warn-unused-cli} "${carried[@]}" "${flags[@]}"
  printf '%s\n' "$folders" >"$folders_record"
}
