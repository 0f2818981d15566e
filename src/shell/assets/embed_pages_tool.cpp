// Build tool: packs the built pages folder into one file that the program embeds.
#include <cstdio>
#include <fstream>

#include "shell/assets/page_assets.h"

// Exits with 2 on wrong arguments and with 1 when packing or writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <pages folder> <pack file>\n", argv[0]);
    return 2;
  }
  auto pack = tn::shell::build_page_pack(argv[1]);
  if (!pack) {
    std::fprintf(stderr, "embed_pages: %s\n", pack.error().c_str());
    return 1;
  }
  // 12 bytes are the 4-byte magic plus the 8-byte file count, so a pack no larger than that holds
  // no entries.
  if (pack->size() <= 12) {
    std::fprintf(stderr, "embed_pages: %s holds no files; build the pages first (npm run build)\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(pack->data()), static_cast<std::streamsize>(pack->size()));
  // good() after the write reports a failed open or a short write.
  return out.good() ? 0 : 1;
}
