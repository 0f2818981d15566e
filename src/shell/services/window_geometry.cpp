/*
 * Converts the pages' size and position objects {type, ...} into logical pixels, builds monitor
 * descriptions, and picks a window's position when it is placed again. Physical values are divided
 * by the scale factor and rounded; monitor output goes the other way, multiplied by the scale.
 * Every input number is limited to ±kMaxPixels before conversion.
 */
#include "shell/services/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace tn::shell {

namespace {

using nlohmann::json;

// Bounds every coordinate and length, which keeps the rounded result well within int.
constexpr double kMaxPixels = 100000;

Expected<bool> is_physical(const json& value) {
  // A value without "type" counts as logical.
  if (!value.contains("type")) return false;
  const auto& type = value.at("type");
  if (type == "Logical") return false;
  if (type == "Physical") return true;
  return unexpected(std::string("the unit type must be \"Logical\" or \"Physical\""));
}

Expected<double> number_field(const json& value, const char* key) {
  if (!value.contains(key) || !value.at(key).is_number()) {
    return unexpected(std::string("missing number \"") + key + "\"");
  }
  const double n = value.at(key).get<double>();
  if (!std::isfinite(n) || std::fabs(n) > kMaxPixels) {
    return unexpected(std::string("\"") + key + "\" is out of range");
  }
  return n;
}

int to_logical(double n, bool physical, int scale) {
  // Example: physical 1001 at scale 2 gives lround(500.5) = 501. A scale of 0 or less is treated
  // as 1.
  return static_cast<int>(std::lround(physical ? n / std::max(scale, 1) : n));
}

}  // namespace

Expected<LogicalSize> parse_size(const json& value, int scale) {
  if (!value.is_object()) return unexpected(std::string("a size must be an object {type, width, height}"));
  auto physical = is_physical(value);
  if (!physical) return unexpected(physical.error());
  auto width = number_field(value, "width");
  if (!width) return unexpected(width.error());
  auto height = number_field(value, "height");
  if (!height) return unexpected(height.error());
  LogicalSize size{to_logical(*width, *physical, scale), to_logical(*height, *physical, scale)};
  // Rounding can shrink a tiny physical size to 0 (physical 1 at scale 3 gives 0), so the check
  // runs after conversion.
  if (size.width < 1 || size.height < 1) return unexpected(std::string("a window size must be at least 1x1"));
  return size;
}

Expected<LogicalPoint> parse_position(const json& value, int scale) {
  if (!value.is_object()) return unexpected(std::string("a position must be an object {type, x, y}"));
  auto physical = is_physical(value);
  if (!physical) return unexpected(physical.error());
  auto x = number_field(value, "x");
  if (!x) return unexpected(x.error());
  auto y = number_field(value, "y");
  if (!y) return unexpected(y.error());
  // Positions may be zero or negative, unlike sizes.
  return LogicalPoint{to_logical(*x, *physical, scale), to_logical(*y, *physical, scale)};
}

// Returns the first of keys that args holds, in the order given, or null when none is present. The
// pointer stays valid only as long as args does.
const json* setter_value(const json& args, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (args.contains(key)) return &args.at(key);
  }
  return nullptr;
}

json monitor_json(const std::string& name, const LogicalRect& g, const LogicalRect& work, int scale) {
  auto rect = [scale](const LogicalRect& r) {
    return json{{"position", {{"x", r.x * scale}, {"y", r.y * scale}}},
                {"size", {{"width", r.width * scale}, {"height", r.height * scale}}}};
  };
  json out = rect(g);
  // An empty monitor name is sent as null.
  out["name"] = name.empty() ? json(nullptr) : json(name);
  out["workArea"] = rect(work);
  out["scaleFactor"] = scale;
  return out;
}

bool outside_all_monitors(const LogicalRect& window, const std::vector<LogicalRect>& monitors) {
  for (const auto& m : monitors) {
    // The right and bottom edges are exclusive, so rectangles that only touch at an edge count as
    // apart.
    const bool apart = window.x >= m.x + m.width || window.x + window.width <= m.x || window.y >= m.y + m.height ||
                       window.y + window.height <= m.y;
    if (!apart) return false;
  }
  return true;
}

LogicalPoint centre_in(const LogicalRect& area, const LogicalSize& size) {
  // Integer division drops the odd pixel. A window larger than the area gets a position before the
  // area's origin.
  return LogicalPoint{area.x + (area.width - size.width) / 2, area.y + (area.height - size.height) / 2};
}

// Keeps the earlier position when a window placed there would overlap at least one monitor;
// otherwise it centres the window in fallback_area. With no monitors listed, it always centres.
LogicalPoint unparked_position(const std::optional<LogicalPoint>& before, const LogicalSize& size,
                               const std::vector<LogicalRect>& monitors, const LogicalRect& fallback_area) {
  if (before && !outside_all_monitors(LogicalRect{before->x, before->y, size.width, size.height}, monitors)) {
    return *before;
  }
  return centre_in(fallback_area, size);
}

}  // namespace tn::shell
