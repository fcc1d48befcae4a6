# Runs the configure-time release key check on VT_UPDATE_PUBKEYS, as
# "cmake -DVT_UPDATE_PUBKEYS=... -DVT_SOURCE_DIR=... -P CheckReleaseKeys.cmake".
cmake_minimum_required(VERSION 3.25)
include("${VT_SOURCE_DIR}/cmake/VtReleaseKeys.cmake")
message(STATUS "release keys accepted")
