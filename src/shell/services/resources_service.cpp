#include "shell/services/resources_service.h"

namespace tn::shell {

namespace {

class ResourcesService final : public Service {
 public:
  ResourcesService(std::shared_ptr<ImageTable> images, std::shared_ptr<MenuTable> menus,
                   std::shared_ptr<FileHandleTable> files)
      : images_(std::move(images)), menus_(std::move(menus)), files_(std::move(files)) {}

  std::string name() const override { return "resources"; }

  void call(ShellContext&, ServiceCall call) override {
    if (call.operation != "close") return call.responder->error("unknown operation resources|" + call.operation);
    const auto rid = call.args.find("rid");
    if (rid == call.args.end() || !rid->is_number_unsigned()) {
      return call.responder->error("resources|close needs a resource id `rid`");
    }
    const auto id = rid->get<std::uint32_t>();
    // Image, menu and file ids come from one counter, so an id names at most one resource. A file
    // is closed only for the page that opened it.
    if (!images_->remove(id) && !menus_->remove(id) && !files_->close(PageRef{call.window_label, call.page_load}, id)) {
      return call.responder->error("no resource with id " + std::to_string(id));
    }
    call.responder->ok_json(nullptr);
  }

 private:
  std::shared_ptr<ImageTable> images_;
  std::shared_ptr<MenuTable> menus_;
  std::shared_ptr<FileHandleTable> files_;
};

}  // namespace

std::unique_ptr<Service> make_resources_service(std::shared_ptr<ImageTable> images, std::shared_ptr<MenuTable> menus,
                                                std::shared_ptr<FileHandleTable> files) {
  return std::make_unique<ResourcesService>(std::move(images), std::move(menus), std::move(files));
}

}  // namespace tn::shell
