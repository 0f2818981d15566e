import {
  mustUseCloud,
  policyStorageLabel,
  type RecordingPolicy,
} from "../../session/storage/recordingPolicy";
import type { StorageLocation } from "../../session/storage/storageLocation";

export const DEFAULT_RECORDING_TAGS = [
  "Team",
  "Planning",
  "Client",
  "Weekly",
  "1:1",
  "Project",
  "Review",
] as const;

export const RECORDING_NAME_MAX_LENGTH = 50;
export const NAME_REQUIRED_TEXT = "Recording Name is required";

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** The presets, then the chosen tags that match none of them, in the order chosen. */
export function tagChips(selected: readonly string[]): string[] {
  const custom = selected.filter(
    (tag) => !DEFAULT_RECORDING_TAGS.some((preset) => same(preset, tag)),
  );
  return [...DEFAULT_RECORDING_TAGS, ...custom];
}

export function isChipSelected(
  selected: readonly string[],
  chip: string,
): boolean {
  return selected.some((tag) => same(tag, chip));
}

/** A click on a chip: a selected chip removes every matching tag, otherwise it is appended. */
export function toggleChip(
  selected: readonly string[],
  chip: string,
): string[] {
  return isChipSelected(selected, chip)
    ? selected.filter((tag) => !same(tag, chip))
    : [...selected, chip];
}

/** Adds the typed tag; a tag already chosen (in any case) is reported as the duplicate. */
export function addCustomTag(
  selected: readonly string[],
  input: string,
): { selected: string[]; duplicate: string | null } {
  const tag = input.trim();
  if (tag === "") return { selected: [...selected], duplicate: null };
  if (isChipSelected(selected, tag))
    return { selected: [...selected], duplicate: tag };
  return { selected: [...selected, tag], duplicate: null };
}

export function providerName(location: StorageLocation): string {
  return location === "onedrive" ? "OneDrive" : "Google Drive";
}

export function formatPreviewTime(seconds: number): string {
  if (!Number.isFinite(seconds)) return "0:00";
  const total = Math.max(0, Math.floor(seconds));
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, "0")}`;
}

export type SaveDecision =
  | { kind: "name-required" }
  | { kind: "cloud-required"; message: string }
  | { kind: "save"; name: string; location: StorageLocation };

/** What "Save Recording" does with the dialog's current values. */
export function decideSave(input: {
  name: string;
  policy: RecordingPolicy | null;
  organisationMember: boolean;
  location: StorageLocation;
}): SaveDecision {
  const name = input.name.trim();
  if (name === "") return { kind: "name-required" };
  const cloud = mustUseCloud(input.policy);
  if (cloud && input.location === "local") {
    const who = input.organisationMember
      ? "Your organization requires"
      : "Your plan requires";
    return {
      kind: "cloud-required",
      message: `${who} recordings to be uploaded to ${policyStorageLabel(input.policy)}.`,
    };
  }
  return {
    kind: "save",
    name,
    location: input.organisationMember && !cloud ? "local" : input.location,
  };
}
