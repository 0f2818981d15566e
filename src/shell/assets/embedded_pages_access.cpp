/*
 * Exposes the page pack linked into the binary between two symbols as one PageAssets, parsed on
 * first use. A pack that fails to parse ends the process instead of serving damaged pages.
 */
#include <cstdio>
#include <cstdlib>

#include "shell/assets/page_assets.h"

extern "C" const std::uint8_t tn_page_pack_begin[];
extern "C" const std::uint8_t tn_page_pack_end[];

namespace tn::shell {

const PageAssets& PageAssets::embedded() {
  // The function-local static makes the parse run once, even with concurrent first callers.
  static const PageAssets assets = [] {
    auto parsed = PageAssets::parse(std::span<const std::uint8_t>(
        tn_page_pack_begin, static_cast<std::size_t>(tn_page_pack_end - tn_page_pack_begin)));
    if (!parsed) {
      std::fprintf(stderr, "embedded pages are damaged: %s\n", parsed.error().c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return assets;
}

}  // namespace tn::shell
