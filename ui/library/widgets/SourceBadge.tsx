import {
  Globe,
  Monitor,
  Phone,
  Smartphone,
  type LucideIcon,
} from "lucide-react";
import {
  normalizeRecordingSource,
  recordedOnLabel,
  sourceKindLabel,
  type RecordingSource,
} from "../../recordings/api/sourcePlatform";

const SOURCE_ICONS: Record<RecordingSource, LucideIcon> = {
  mobile: Smartphone,
  desktop: Monitor,
  browser: Globe,
  telephony: Phone,
};

export interface SourceBadgeProps {
  source: unknown;
  platform: unknown;
  size?: number;
  label?: "none" | "full" | "family";
}

/** Where a recording was made: an icon, and optionally its label. */
export function SourceBadge({
  source,
  platform,
  size = 14,
  label = "none",
}: SourceBadgeProps) {
  const Icon = SOURCE_ICONS[normalizeRecordingSource(source)];
  const recordedOn = recordedOnLabel(source, platform);
  const text =
    label === "full"
      ? recordedOn
      : label === "family"
        ? sourceKindLabel(source)
        : null;
  return (
    <span
      title={recordedOn}
      aria-label={recordedOn}
      className="inline-flex items-center gap-1 text-[12px] text-[#6B7280]"
    >
      <Icon size={size} aria-hidden />
      {text}
    </span>
  );
}
