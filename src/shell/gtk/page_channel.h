// A channel to the page of one window; closes when that page goes away.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/ipc/channel.h"

namespace tn::shell {

class ShellImpl;

class PageChannel final : public Channel {
 public:
  PageChannel(ShellImpl& shell, std::string label, std::uint64_t id,
              std::shared_ptr<std::atomic<std::uint64_t>> page_generation);

  std::uint64_t id() const override { return id_; }
  bool send_bytes(std::vector<std::uint8_t> bytes) override;
  bool send_json(nlohmann::json value) override;
  bool is_open() const override;

 private:
  bool send(nlohmann::json delivery);

  ShellImpl& shell_;
  std::string label_;
  std::uint64_t id_;
  std::shared_ptr<std::atomic<std::uint64_t>> page_generation_;
  std::uint64_t generation_;
};

}  // namespace tn::shell
