import { describe, expect, it } from "vitest";
import {
  detectSourcePlatform,
  recordedOnLabel,
  sourceLabel,
} from "./sourcePlatform";

describe("detectSourcePlatform", () => {
  it.each([
    [{ platform: "MacIntel" }, "macos"],
    [{ platform: "Win32" }, "windows"],
    [{ platform: "Linux x86_64" }, "linux"],
    [{ platform: "", userAgent: "Mozilla/5.0 (X11; Ubuntu)" }, "linux"],
    [{ userAgentDataPlatform: "macOS", platform: "Linux x86_64" }, "macos"],
    [{ platform: "", userAgent: "" }, null],
    [{ platform: "FreeBSD amd64" }, null],
  ])("%j gives %s", (hints, expected) => {
    expect(detectSourcePlatform(hints)).toBe(expected);
  });
});

describe("sourceLabel", () => {
  it.each([
    ["mobile", "IOS", "iOS"],
    ["telephony", undefined, "Phone call"],
    ["spaceship", "toaster", "Desktop"],
    [undefined, "linux", "Linux"],
  ])("%s on %s is %s", (source, platform, label) => {
    expect(sourceLabel(source, platform)).toBe(label);
  });

  it("recordedOnLabel names the label", () => {
    expect(recordedOnLabel("browser", null)).toBe("Recorded on Browser");
  });
});
