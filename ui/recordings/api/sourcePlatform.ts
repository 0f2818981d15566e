export const RECORDING_SOURCES = [
  "mobile",
  "desktop",
  "browser",
  "telephony",
] as const;
export type RecordingSource = (typeof RECORDING_SOURCES)[number];

/** The source this program sends with every recording it saves. */
export const OWN_RECORDING_SOURCE: RecordingSource = "desktop";

export const PLATFORM_LABELS: Readonly<Record<string, string>> = {
  ios: "iOS",
  android: "Android",
  ipados: "iPadOS",
  macos: "macOS",
  windows: "Windows",
  linux: "Linux",
  chrome: "Chrome",
  edge: "Edge",
  firefox: "Firefox",
  safari: "Safari",
  opera: "Opera",
  brave: "Brave",
};

export const SOURCE_KIND_LABELS: Readonly<Record<RecordingSource, string>> = {
  mobile: "Mobile",
  desktop: "Desktop",
  browser: "Browser",
  telephony: "Phone call",
};

export interface PlatformHints {
  userAgentDataPlatform?: string | null;
  platform?: string | null;
  userAgent?: string | null;
}

/** "macos", "windows", "linux", or null when the platform is not recognised. */
export function detectSourcePlatform(hints: PlatformHints): string | null {
  const text = (
    [hints.userAgentDataPlatform, hints.platform, hints.userAgent].find(
      (value): value is string => typeof value === "string" && value !== "",
    ) ?? ""
  ).toLowerCase();
  if (text.includes("mac")) return "macos";
  if (text.includes("win")) return "windows";
  if (text.includes("linux") || text.includes("x11")) return "linux";
  return null;
}

function navigatorHints(): PlatformHints {
  if (typeof navigator === "undefined") return {};
  const withData = navigator as Navigator & {
    userAgentData?: { platform?: string };
  };
  return {
    userAgentDataPlatform: withData.userAgentData?.platform ?? null,
    platform: navigator.platform,
    userAgent: navigator.userAgent,
  };
}

/** This computer's platform, worked out once at load; null sends no `source_platform`. */
export const SOURCE_PLATFORM: string | null =
  detectSourcePlatform(navigatorHints());

export function normalizeRecordingSource(source: unknown): RecordingSource {
  return (RECORDING_SOURCES as readonly unknown[]).includes(source)
    ? (source as RecordingSource)
    : "desktop";
}

export function sourceKindLabel(source: unknown): string {
  return SOURCE_KIND_LABELS[normalizeRecordingSource(source)];
}

export function sourceLabel(source: unknown, platform: unknown): string {
  if (typeof platform === "string" && platform !== "") {
    const label = PLATFORM_LABELS[platform.toLowerCase()];
    if (label) return label;
  }
  return sourceKindLabel(source);
}

export function recordedOnLabel(source: unknown, platform: unknown): string {
  return `Recorded on ${sourceLabel(source, platform)}`;
}
