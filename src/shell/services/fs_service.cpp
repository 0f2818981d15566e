/*
 * Runs the pages' fs operations on the shell's blocking pool. Each call is copied into a Call that
 * carries its arguments, body, scopes and page, and every path argument is resolved through
 * resolve_page_path before any system call. open, read, seek and fstat go to the shared
 * FileHandleTable, and the other operations run directly on paths in run. Each answer is either
 * JSON or raw bytes, and errors come back prefixed with fs.<operation>.
 */
#include "shell/services/fs_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <variant>

#include "common/unique_fd.h"
#include "config/permission_path_scope.h"
#include "shell/services/file_handles.h"
#include "shell/services/page_path.h"
#include "shell/services/regular_file.h"
#include "shell/shell_context.h"

namespace tn::shell {

namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using Answer = std::variant<json, Bytes>;
using config::FinalLink;

using Fd = UniqueFd;

std::string errno_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Only a JSON string counts, so a number or null under the key gets the same missing error.
Expected<std::string> text_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return unexpected(std::string("missing text argument `") + key + "`");
  return it->get<std::string>();
}

// True only when options is an object and the key holds boolean true; the string "true" or the
// number 1 counts as false.
bool option(const json& args, const char* key) {
  auto options = args.find("options");
  if (options == args.end() || !options->is_object()) return false;
  auto it = options->find(key);
  return it != options->end() && it->is_boolean() && it->get<bool>();
}

struct Call {
  std::string operation;
  json args;
  Bytes body;
  bool has_body;
  config::ScopeValues scopes;
  config::UserDirs dirs;
  PageRef page;

  // The checked path of argument `key`.
  Expected<std::string> path(const char* key, FinalLink final_link = FinalLink::kFollow) const {
    auto text = text_arg(args, key);
    if (!text) return text;
    // dirs is filled on the worker thread before run or run_handle resolves any path; kKeep leaves
    // a symbolic link at the end of the path unresolved.
    return resolve_page_path(scopes, *text, dirs, final_link, "fs");
  }
};

// Opens through open_regular_file and passes its error on, then reads 64 KiB pieces until the end
// of the file, retrying on EINTR.
Expected<Bytes> read_all(const std::string& path) {
  auto opened = open_regular_file(path, O_RDONLY);
  if (!opened) return unexpected(opened.error());
  const Fd& fd = **opened;
  Bytes out;
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(errno_text(path, errno));
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

Expected<json> write_all(const std::string& path, const Bytes& bytes, bool append) {
  // Truncated only once it is known to be a regular file.
  auto opened = open_regular_file(path, O_WRONLY | O_CREAT | (append ? O_APPEND : 0));
  if (!opened) return unexpected(opened.error());
  const Fd& fd = **opened;
  // Without append the file is emptied after the open, so an existing longer file keeps no old
  // tail; with O_APPEND each write goes to the end.
  if (!append && ::ftruncate(fd.get(), 0) != 0) return unexpected(errno_text(path, errno));
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop carries on from done until every byte is
  // out.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(errno_text(path, errno));
    done += static_cast<std::size_t>(n);
  }
  // fsync runs before the answer, so a null answer means the data was flushed to the device.
  if (::fsync(fd.get()) != 0) return unexpected(errno_text(path, errno));
  return json(nullptr);
}

// Puts a folder's entries (a file renamed into it, say) on disk, so that the new name survives a
// power loss.
Expected<json> sync_folder(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return unexpected(errno_text(path, errno));
  if (::fsync(fd.get()) != 0) return unexpected(errno_text(path, errno));
  return json(nullptr);
}

Expected<json> stat_of(const std::string& path, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    return unexpected(errno_text(path, errno));
  }
  // Seconds and nanoseconds become whole milliseconds: 12 s and 345678901 ns give 12345.
  const auto mtime_ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return json{{"isFile", S_ISREG(st.st_mode)},
              {"isDirectory", S_ISDIR(st.st_mode)},
              {"isSymlink", S_ISLNK(st.st_mode)},
              {"size", static_cast<std::uint64_t>(st.st_size)},
              {"mtime", mtime_ms}};
}

Expected<json> fs_result(std::error_code ec, const std::string& path) {
  if (ec) return unexpected(path + ": " + ec.message());
  return json(nullptr);
}

// Negatives and values above 2^32-1 are refused so the cast cannot wrap; a fractional rid such as
// 3.5 is refused too.
Expected<std::uint32_t> rid_arg(const json& args) {
  auto it = args.find("rid");
  if (it == args.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0 ||
      it->get<std::int64_t>() > UINT32_MAX) {
    return unexpected(std::string("missing resource id `rid`"));
  }
  return static_cast<std::uint32_t>(it->get<std::int64_t>());
}

// Reading piece by piece: open (read-only), read, seek and fstat on an open file.
Expected<Answer> run_handle(const Call& c, FileHandleTable& files) {
  const std::string& op = c.operation;
  if (op == "open") {
    // Any write-like option refuses the open before the path is even resolved.
    const bool writing = option(c.args, "write") || option(c.args, "append") || option(c.args, "create") ||
                         option(c.args, "truncate") || option(c.args, "createNew");
    if (writing) return unexpected(std::string("files are opened for reading only"));
    auto path = c.path("path");
    if (!path) return unexpected(path.error());
    auto rid = files.open_read(*path, c.page);
    if (!rid) return unexpected(rid.error());
    return Answer(json(*rid));
  }
  auto rid = rid_arg(c.args);
  if (!rid) return unexpected(rid.error());
  if (op == "read") {
    auto len = c.args.find("len");
    // len must be a non-negative integer; the table caps it at 16 MiB.
    if (len == c.args.end() || !len->is_number_integer() || len->get<std::int64_t>() < 0) {
      return unexpected(std::string("missing length `len`"));
    }
    auto bytes = files.read(c.page, *rid, static_cast<std::size_t>(len->get<std::int64_t>()));
    if (!bytes) return unexpected(bytes.error());
    return Answer(std::move(*bytes));
  }
  if (op == "seek") {
    auto offset = c.args.find("offset");
    auto whence = c.args.find("whence");
    if (offset == c.args.end() || !offset->is_number_integer()) return unexpected(std::string("missing `offset`"));
    if (whence == c.args.end() || !whence->is_number_integer()) return unexpected(std::string("missing `whence`"));
    auto at = files.seek(c.page, *rid, offset->get<std::int64_t>(), whence->get<int>());
    if (!at) return unexpected(at.error());
    return Answer(json(*at));
  }
  // Only fstat reaches here: is_handle_operation admits just four names and the other three return
  // above.
  auto info = files.stat(c.page, *rid);
  if (!info) return unexpected(info.error());
  // isDirectory and isSymlink are fixed false here, and no mtime is given.
  return Answer(json{{"isFile", info->is_file}, {"isDirectory", false}, {"isSymlink", false}, {"size", info->size}});
}

bool is_handle_operation(const std::string& op) {
  return op == "open" || op == "read" || op == "seek" || op == "fstat";
}

Expected<Answer> run(const Call& c) {
  const std::string& op = c.operation;
  if (op == "read_file" || op == "read_text_file") {
    auto path = c.path("path");
    if (!path) return unexpected(path.error());
    auto bytes = read_all(*path);
    if (!bytes) return unexpected(bytes.error());
    if (op == "read_file") return Answer(std::move(*bytes));
    // Bytes that are not UTF-8 become U+FFFD when the answer is serialised, as a text decoder does.
    return Answer(json(std::string(bytes->begin(), bytes->end())));
  }
  if (op == "write_file" || op == "write_text_file") {
    // The body is checked first, so a missing body is reported even when the path would fail too.
    if (!c.has_body) return unexpected(op + " needs the file content as the request body");
    auto path = c.path("path");
    if (!path) return unexpected(path.error());
    auto written = write_all(*path, c.body, option(c.args, "append"));
    if (!written) return unexpected(written.error());
    return Answer(json(nullptr));
  }
  if (op == "exists") {
    auto path = c.path("path");
    if (!path) return unexpected(path.error());
    struct stat st {};
    // exists follows links and answers false on any stat failure, a missing file and a refused one
    // alike.
    return Answer(json(::stat(path->c_str(), &st) == 0));
  }
  if (op == "stat" || op == "lstat") {
    const bool follow = op == "stat";
    // lstat keeps a final link so the answer describes the link itself; stat follows it both when
    // checking the path and when reading it.
    auto path = c.path("path", follow ? FinalLink::kFollow : FinalLink::kKeep);
    if (!path) return unexpected(path.error());
    auto st = stat_of(*path, follow);
    if (!st) return unexpected(st.error());
    return Answer(std::move(*st));
  }
  // ec is set only by the std::filesystem calls below; the POSIX branches report errno directly.
  std::error_code ec;
  if (op == "mkdir") {
    auto path = c.path("path");
    if (!path) return unexpected(path.error());
    if (option(c.args, "recursive")) {
      stdfs::create_directories(*path, ec);
    } else if (::mkdir(path->c_str(), 0755) != 0) {
      return unexpected(errno_text(*path, errno));
    }
    auto result = fs_result(ec, *path);
    if (!result) return unexpected(result.error());
    return Answer(json(nullptr));
  }
  if (op == "remove") {
    // The link itself is removed, never what it points to.
    auto path = c.path("path", FinalLink::kKeep);
    if (!path) return unexpected(path.error());
    struct stat st {};
    if (::lstat(path->c_str(), &st) != 0) return unexpected(errno_text(*path, errno));
    // A folder is removed whole only with recursive; otherwise rmdir refuses a non-empty folder,
    // and a file or link is unlinked.
    if (S_ISDIR(st.st_mode) && option(c.args, "recursive")) {
      stdfs::remove_all(*path, ec);
      auto result = fs_result(ec, *path);
      if (!result) return unexpected(result.error());
    } else if ((S_ISDIR(st.st_mode) ? ::rmdir(path->c_str()) : ::unlink(path->c_str())) != 0) {
      return unexpected(errno_text(*path, errno));
    }
    return Answer(json(nullptr));
  }
  if (op == "rename") {
    // Both ends keep a final link, so renaming a link moves the link and not its target.
    auto from = c.path("oldPath", FinalLink::kKeep);
    if (!from) return unexpected(from.error());
    auto to = c.path("newPath", FinalLink::kKeep);
    if (!to) return unexpected(to.error());
    // The error text names only the old path.
    if (::rename(from->c_str(), to->c_str()) != 0) return unexpected(errno_text(*from, errno));
    return Answer(json(nullptr));
  }
  if (op == "sync_dir") {
    auto path = c.path("path");
    if (!path) return unexpected(path.error());
    auto synced = sync_folder(*path);
    if (!synced) return unexpected(synced.error());
    return Answer(json(nullptr));
  }
  if (op == "copy_file") {
    auto from = c.path("fromPath");
    if (!from) return unexpected(from.error());
    auto to = c.path("toPath");
    if (!to) return unexpected(to.error());
    // An existing target is overwritten; both paths follow links when checked.
    stdfs::copy_file(*from, *to, stdfs::copy_options::overwrite_existing, ec);
    auto result = fs_result(ec, *from);
    if (!result) return unexpected(result.error());
    return Answer(json(nullptr));
  }
  return unexpected("fs." + op + " is not supported");
}

class FsService final : public Service {
 public:
  explicit FsService(std::shared_ptr<FileHandleTable> files) : files_(std::move(files)) {}
  std::string name() const override { return "fs"; }

  void on_page_ended(ShellContext&, const std::string& window_label, std::uint64_t next_load) override {
    files_->page_ended(window_label, next_load);
  }

  void call(ShellContext& shell, ServiceCall call) override {
    // Arguments, body and scopes are moved into a shared Call so the worker owns them after call
    // returns.
    auto work =
        std::make_shared<Call>(Call{call.operation,
                                    std::move(call.args),
                                    std::move(call.body),
                                    call.has_body,
                                    config::ScopeValues{std::move(call.scopes.allow), std::move(call.scopes.deny)},
                                    {},
                                    PageRef{call.window_label, call.page_load}});
    // The table is captured by its shared owner, so the work keeps it alive even if the service
    // goes first.
    shell.runtime().spawn_blocking([work, files = files_, responder = call.responder] {
      // The user folders are read from the environment for each call, on the worker thread.
      work->dirs = config::UserDirs::from_environment();
      auto answer = is_handle_operation(work->operation) ? run_handle(*work, *files) : run(*work);
      if (!answer) return responder->error("fs." + work->operation + ": " + answer.error());
      // JSON answers go out as JSON, and Bytes as raw bytes.
      if (auto* value = std::get_if<json>(&*answer)) return responder->ok_json(std::move(*value));
      responder->ok_bytes(std::get<Bytes>(std::move(*answer)));
    });
  }

 private:
  std::shared_ptr<FileHandleTable> files_;
};

}  // namespace

std::unique_ptr<Service> make_fs_service(std::shared_ptr<FileHandleTable> files) {
  return std::make_unique<FsService>(std::move(files));
}

}  // namespace tn::shell
