/*
 * Sends data to one window's page from any thread, and stops once that page is gone. At
 * construction the channel records the window's shared page generation. end_page increments that
 * counter on each new load and on destruction, so is_open compares the two. send repeats the check
 * on the main thread before delivering to the window found by label.
 */
#include "shell/gtk/page_channel.h"

#include <glib.h>

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

PageChannel::PageChannel(ShellImpl& shell, std::string label, std::uint64_t id,
                         std::shared_ptr<std::atomic<std::uint64_t>> page_generation)
    : shell_(shell),
      label_(std::move(label)),
      id_(id),
      page_generation_(std::move(page_generation)),
      generation_(page_generation_->load()) {}

bool PageChannel::is_open() const { return page_generation_->load() == generation_; }

bool PageChannel::send_bytes(std::vector<std::uint8_t> bytes) {
  if (!is_open()) return false;
  gchar* encoded = g_base64_encode(bytes.data(), bytes.size());
  nlohmann::json delivery = {{"kind", "channel-bytes"}, {"id", id_}, {"base64", encoded}};
  g_free(encoded);
  return send(std::move(delivery));
}

bool PageChannel::send_json(nlohmann::json value) {
  if (!is_open()) return false;
  return send({{"kind", "channel"}, {"id", id_}, {"json", std::move(value)}});
}

bool PageChannel::send(nlohmann::json delivery) {
  auto generation = page_generation_;
  const std::uint64_t expected = generation_;
  ShellImpl* shell = &shell_;
  shell_.post_to_main([shell, label = label_, generation, expected, delivery = std::move(delivery)] {
    // The page may have ended between posting and running; the second check drops such stale
    // deliveries.
    if (generation->load() != expected) return;
    if (ShellWindow* w = shell->window(label)) shell->deliver(*w, delivery);
  });
  // true only means queued; a delivery dropped by the check above still reported success.
  return true;
}

}  // namespace tn::shell
