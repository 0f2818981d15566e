/*
 * Serves the "image" operations for pages. It builds images from raw RGBA bytes, decodes encoded
 * bytes or a scoped file path, and returns the pixels or the size of an image by resource id. Each
 * image it creates goes into the shared ImageTable, whose add returns the id the page receives,
 * and rgba and size look that id up again. Decoding runs on a detached blocking task that holds
 * its own copies of the table pointer, scope and responder, so call returns before that answer is
 * sent.
 */
#include "shell/services/image_service.h"

#include "shell/services/page_path.h"
#include "shell/shell_context.h"

namespace tn::shell {

namespace {

using nlohmann::json;

// Bytes from the raw body, or from a JSON array of byte values under `key`.
Expected<std::vector<std::uint8_t>> bytes_argument(const ServiceCall& call, const char* key) {
  // A raw body takes precedence over any JSON array, so a call that sends both uses the body.
  if (call.has_body) return call.body;
  if (!call.args.contains(key) || !call.args.at(key).is_array()) {
    return unexpected(std::string("expected the bytes as the request body or as \"") + key + "\"");
  }
  std::vector<std::uint8_t> out;
  out.reserve(call.args.at(key).size());
  for (const auto& v : call.args.at(key)) {
    // Each element is range-checked before narrowing, so one bad value such as 256 or -1 rejects
    // the whole array instead of being truncated.
    if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 255) {
      return unexpected(std::string("\"") + key + "\" must hold byte values 0..255");
    }
    out.push_back(static_cast<std::uint8_t>(v.get<int>()));
  }
  return out;
}

Expected<std::uint32_t> rid_argument(const json& args) {
  if (!args.contains("rid") || !args.at("rid").is_number_unsigned()) {
    return unexpected(std::string("expected the image's resource id \"rid\""));
  }
  return args.at("rid").get<std::uint32_t>();
}

class ImageService final : public Service {
 public:
  ImageService(std::shared_ptr<ImageTable> images, config::ScopeValues file_scope)
      : images_(std::move(images)), file_scope_(std::move(file_scope)) {}
  std::string name() const override { return "image"; }

  void call(ShellContext& shell, ServiceCall call) override {
    const auto& op = call.operation;
    if (op == "new") {
      auto rgba = bytes_argument(call, "rgba");
      if (!rgba) return call.responder->error(rgba.error());
      // A missing width or height defaults to 0, which image_from_rgba rejects as smaller than
      // 1x1.
      auto image = image_from_rgba(call.args.value("width", 0), call.args.value("height", 0), std::move(*rgba));
      if (!image) return call.responder->error(image.error());
      return call.responder->ok_json(images_->add(std::move(*image)));
    }
    if (op == "from_bytes" || op == "from_path") {
      // Decoding may take a while for a large picture: off the main thread.
      auto bytes = op == "from_bytes" ? bytes_argument(call, "bytes") : Expected<std::vector<std::uint8_t>>(Bytes{});
      if (!bytes) return call.responder->error(bytes.error());
      const std::string path = call.args.value("path", std::string());
      if (op == "from_path" && path.empty()) return call.responder->error("from_path needs a \"path\"");
      shell.runtime().spawn_blocking_detached(
          [images = images_, scope = file_scope_, responder = call.responder, data = std::move(*bytes), path] {
            auto image = path.empty() ? decode_image(data) : load_scoped(scope, path);
            if (!image) return responder->error(image.error());
            responder->ok_json(images->add(std::move(*image)));
          });
      return;
    }
    if (op == "rgba" || op == "size") {
      auto rid = rid_argument(call.args);
      if (!rid) return call.responder->error(rid.error());
      auto image = images_->get(*rid);
      if (!image) return call.responder->error("no image with resource id " + std::to_string(*rid));
      if (op == "size") return call.responder->ok_json({{"width", image->width}, {"height", image->height}});
      // get returns a copy, so moving its pixels out leaves the stored image unchanged.
      return call.responder->ok_bytes(std::move(image->rgba));
    }
    call.responder->error("unknown operation image|" + op);
  }

 private:
  // The file service's rules and refusal: no "..", link or folder out of the allowed folders.
  static Expected<Image> load_scoped(const config::ScopeValues& scope, const std::string& path) {
    // The final symbolic link is followed, and the path is resolved against the user folders read
    // from the environment before anything is opened.
    auto resolved =
        resolve_page_path(scope, path, config::UserDirs::from_environment(), config::FinalLink::kFollow, "image");
    if (!resolved) return unexpected(resolved.error());
    return load_image_file(*resolved);
  }

  std::shared_ptr<ImageTable> images_;
  const config::ScopeValues file_scope_;
};

}  // namespace

std::unique_ptr<Service> make_image_service(std::shared_ptr<ImageTable> images, config::ScopeValues file_scope) {
  return std::make_unique<ImageService>(std::move(images), std::move(file_scope));
}

}  // namespace tn::shell
