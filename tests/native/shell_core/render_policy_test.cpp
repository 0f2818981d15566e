/*
 * Checks has_gpu_render_node against fake device folders: a folder of one-byte files is built per
 * case, and the result must be true only when a renderD entry is present, with or without a card
 * entry beside it; an empty or missing folder means no GPU.
 */
#include "shell/gtk/render_policy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::vector<std::string> entries;
  bool gpu;
};

class RenderNode : public ::testing::TestWithParam<Case> {};

TEST_P(RenderNode, IsFoundOnlyAsARenderDevice) {
  const fs::path dir = fs::temp_directory_path() / ("tn-dri-" + std::string(GetParam().name));
  // Clears leftovers from an earlier run so only this case's entries are present.
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& entry : GetParam().entries) std::ofstream(dir / entry).put('\0');
  EXPECT_EQ(tn::shell::has_gpu_render_node(dir), GetParam().gpu);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Dri, RenderNode,
                         ::testing::Values(Case{"render", {"card0", "renderD128"}, true},
                                           Case{"second", {"renderD129"}, true}, Case{"card_only", {"card0"}, false},
                                           Case{"empty", {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderNode, AMissingFolderMeansNoGpu) { EXPECT_FALSE(tn::shell::has_gpu_render_node("/nonexistent/tn-no-dri")); }

}  // namespace
