/** Byte counts as the storage bar writes them. */
export function formatBytes(value: unknown): string {
  if (typeof value !== "number" || !Number.isFinite(value) || value <= 0)
    return "0 KB";
  if (value < 1024) return `${Math.round(value)} B`;
  const kb = value / 1024;
  if (kb < 1024) return `${kb < 10 ? kb.toFixed(1) : Math.round(kb)} KB`;
  const mb = kb / 1024;
  if (mb < 1024) return `${mb < 10 ? mb.toFixed(1) : Math.round(mb)} MB`;
  const gb = mb / 1024;
  return `${gb < 10 ? gb.toFixed(2) : Math.round(gb)} GB`;
}

export interface StorageUse {
  storage_warning_level?: number | null;
  is_storage_full?: boolean | null;
}

export function storageBarColor(stats: StorageUse): string {
  const level = stats.storage_warning_level;
  if (stats.is_storage_full === true || level === 100) return "#EF4444";
  if (level !== null && level !== undefined) return "#F59E0B";
  return "#10B981";
}

/** The filled share of the bar in percent, 0 to 100. */
export function storageFillPercent(used: number, limit: number): number {
  const share = (used / limit) * 100;
  return Number.isNaN(share) ? 0 : Math.min(100, Math.max(0, share));
}
