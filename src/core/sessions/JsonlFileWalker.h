#pragma once

#include "text/Instant.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vt {

// Lists the session files (regular files named *.jsonl) below one folder, with
// each file's time and size read on the way. Discovery's file-system half.
//
// The walk enters every subfolder whose name does not start with "." and never
// follows a symbolic link below the root (so links cannot make it loop or
// leave the tree); the root itself may be a link. Folders and files that
// cannot be read are passed over. Names that are not valid UTF-8 are left
// out: such a path could be neither shown, keyed nor written into JSON.
// Order: depth first, the entries of each folder sorted by their bytes. The
// walk holds a few descriptors at a time whatever the depth of the tree.
class JsonlFileWalker {
public:
    struct File {
        std::string path;                // root + "/" + the relative path
        Instant modified = distantPast;  // distantPast when unreadable
        int64_t byteSize = 0;            // 0 when unreadable
    };

    // Empty when the root is missing, not a folder or cannot be read.
    static std::vector<File> list(const std::filesystem::path& root);
};

}  // namespace vt
