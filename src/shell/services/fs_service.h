// The "fs" shell service: file access for the pages, limited to the folders of the service's scope
// (the user's home, desktop, documents, downloads and music folders). Every path argument is
// normalised (".." , duplicate separators, symbolic links) and checked before anything is touched,
// and the operation acts on the checked path.
//
// Operations (arguments → answer): read_file {path} → bytes; read_text_file {path} → string;
// write_file (body: bytes) {path, options?:{append?}} → null; write_text_file (body: UTF-8)
// {path, options?:{append?}} → null; exists {path} → bool; mkdir {path, options?:{recursive?}};
// remove {path, options?:{recursive?}}; rename {oldPath, newPath}; copy_file {fromPath, toPath};
// stat / lstat {path} → {isFile, isDirectory, isSymlink, size, mtime (ms since the epoch or null)}.
#pragma once

#include <memory>

#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_fs_service();

}  // namespace tn::shell
