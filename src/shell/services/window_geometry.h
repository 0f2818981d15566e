// Size and position arguments of the window service, and the monitor description it answers.
// Pages speak physical pixels or logical ones ({"type":"Logical"|"Physical", ...}); GTK works in
// logical (application) pixels: physical = logical * scale factor.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"

namespace tn::shell {

struct LogicalSize {
  int width = 0;
  int height = 0;
};

struct LogicalPoint {
  int x = 0;
  int y = 0;
};

struct LogicalRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// {"type":"Logical"|"Physical", "width", "height"}; without "type" the values are logical.
// Sizes must be positive and at most 100000 pixels.
Expected<LogicalSize> parse_size(const nlohmann::json& value, int scale);
// {"type":"Logical"|"Physical", "x", "y"}; without "type" the values are logical.
Expected<LogicalPoint> parse_position(const nlohmann::json& value, int scale);

// The value of a setter: the first of `keys` present in `args` (pages send "value" or a named key).
const nlohmann::json* setter_value(const nlohmann::json& args, std::initializer_list<const char*> keys);

// {name, position:{x,y}, size:{width,height}, workArea:{position, size}, scaleFactor}, physical pixels.
nlohmann::json monitor_json(const std::string& name, const LogicalRect& geometry, const LogicalRect& work_area,
                            int scale);

// Whether a window at `window` overlaps none of the monitors (it would show on no screen).
bool outside_all_monitors(const LogicalRect& window, const std::vector<LogicalRect>& monitors);

// Where a window of `size` sits centred in `area` (top-left corner).
LogicalPoint centre_in(const LogicalRect& area, const LogicalSize& size);

// Where a parked window of `size` comes back to: where it was before it was parked when that is on
// a monitor, else centred in `fallback_area` (the primary monitor's work area).
LogicalPoint unparked_position(const std::optional<LogicalPoint>& before, const LogicalSize& size,
                               const std::vector<LogicalRect>& monitors, const LogicalRect& fallback_area);

}  // namespace tn::shell
