// The "fs" shell service: file access for the pages, limited to the folders of the service's scope
// (the user's home, desktop, documents, downloads and music folders). Every path argument is
// normalised (".." , duplicate separators, symbolic links) and checked before anything is touched,
// and the operation acts on the checked path.
//
// Operations (arguments → answer): read_file {path} → bytes; read_text_file {path} → string;
// write_file (body: bytes) {path, options?:{append?}} → null; write_text_file (body: UTF-8)
// {path, options?:{append?}} → null; exists {path} → bool; mkdir {path, options?:{recursive?}};
// remove {path, options?:{recursive?}}; rename {oldPath, newPath}; sync_dir {path} (a folder's entries
// to disk, after a rename into it); copy_file {fromPath, toPath};
// stat / lstat {path} → {isFile, isDirectory, isSymlink, size, mtime (ms since the epoch or null)};
// open {path, options?:{read}} → resource id (reading only); read {rid, len} → bytes (at most 16 MiB,
// empty at the end); seek {rid, offset, whence: 0 start | 1 current | 2 end} → new position;
// fstat {rid} → {isFile, isDirectory, isSymlink, size}. "resources|close" closes an open file.
#pragma once

#include <memory>

#include "shell/services/file_handles.h"
#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_fs_service(std::shared_ptr<FileHandleTable> files);

}  // namespace tn::shell
