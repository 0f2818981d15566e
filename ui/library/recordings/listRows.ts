import {
  recordingTags,
  type RecordingInfo,
} from "../../recordings/model/recordingTypes";

/** Whether each local recording's transcript file is on this computer, by id. */
export type LocalAvailability = Readonly<Record<string, boolean>>;

const OWN_PLATFORMS = new Set(["windows", "macos", "linux"]);

/** Recorded by a browser, a phone line, or a platform other than a desktop one. */
export function hasForeignSource(row: RecordingInfo): boolean {
  if (row.source === "browser" || row.source === "telephony") return true;
  const platform = row.source_platform;
  return (
    typeof platform === "string" &&
    platform !== "" &&
    !OWN_PLATFORMS.has(platform.toLowerCase())
  );
}

/** A local row is on another device when its file is known absent, or, while unknown, when its source is foreign. */
export function isOnOtherDevice(
  row: RecordingInfo,
  availability: LocalAvailability,
): boolean {
  if (row.file_location !== "local") return false;
  const known = availability[String(row.id)];
  return known === undefined ? hasForeignSource(row) : !known;
}

/** Pending rows (not already listed by the service) first, then the service's rows, marked. */
export function composeRows(
  serviceRows: readonly RecordingInfo[],
  pendingRows: readonly RecordingInfo[],
  availability: LocalAvailability,
): { rows: RecordingInfo[]; pendingCount: number } {
  const listed = new Set(serviceRows.map((row) => String(row.id)));
  const pending = pendingRows.filter((row) => !listed.has(String(row.id)));
  const marked = serviceRows.map((row) =>
    row.file_location === "local"
      ? { ...row, is_on_other_device: isOnOtherDevice(row, availability) }
      : row,
  );
  return { rows: [...pending, ...marked], pendingCount: pending.length };
}

/** The rows whose name or one of whose tags contains the search text (trimmed, any case). */
export function searchRows(
  rows: readonly RecordingInfo[],
  search: string,
): RecordingInfo[] {
  const wanted = search.trim().toLowerCase();
  if (wanted === "") return [...rows];
  return rows.filter(
    (row) =>
      (row.file_name ?? "").toLowerCase().includes(wanted) ||
      recordingTags(row).some((tag) => tag.toLowerCase().includes(wanted)),
  );
}

/** "<n> recording(s)": the shown rows while searching or without a total, else total plus pending. */
export function recordingCountText(options: {
  searching: boolean;
  shown: number;
  total: number | null;
  pendingCount: number;
}): string {
  const n =
    options.searching || options.total === null
      ? options.shown
      : options.total + options.pendingCount;
  return `${n} recording${n === 1 ? "" : "s"}`;
}

/** Local rows to check again: those not known to be absent. */
export function rowsToCheck(
  serviceRows: readonly RecordingInfo[],
  availability: LocalAvailability,
): RecordingInfo[] {
  return serviceRows.filter(
    (row) =>
      row.file_location === "local" && availability[String(row.id)] !== false,
  );
}

export const TYPE_CHIP_TEXTS: Readonly<Record<string, string>> = {
  live: "Live Recorded",
  "pre-recorded": "Pre Recorded",
};

export function typeChipText(type: unknown): string {
  return (typeof type === "string" && TYPE_CHIP_TEXTS[type]) || "Live Recorded";
}
