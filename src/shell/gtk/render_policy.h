#pragma once

#include <filesystem>

namespace tn::shell {

// Whether a GPU render node (renderD*) is present under `dri`. Without one, GL is drawn by the CPU
// (llvmpipe under Xvfb, in virtual machines, on remote desktops), and composited web views pay for
// it with a first composite that holds the page's second frame for about half a second.
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace tn::shell
