import { useQuery } from "@tanstack/react-query";
import { Database } from "lucide-react";
import { fetchStats } from "../../recordings/api/recordingsApi";
import { queryKeys } from "../../session/api/queryClient";
import { usesManagedS3 } from "../../session/storage/recordingPolicy";
import { fetchRecordingPolicy } from "../../session/storage/storageApi";
import { formatBytes, storageBarColor, storageFillPercent } from "./storageBar";

/** Managed-storage use, shown when the recordings go to managed storage. */
export function StorageBar() {
  const policy = useQuery({
    queryKey: [queryKeys.recordingPolicy],
    queryFn: fetchRecordingPolicy,
  });
  const managed = usesManagedS3(policy.data);
  const stats = useQuery({
    queryKey: [queryKeys.stats],
    queryFn: fetchStats,
    enabled: managed,
    refetchOnWindowFocus: true,
  });
  const s = stats.data;
  if (!managed || !s) return null;
  if (
    typeof s.storage_used_bytes !== "number" ||
    typeof s.storage_limit_bytes !== "number"
  )
    return null;
  const colour = storageBarColor(s);
  const strong =
    s.is_storage_full === true ||
    (s.storage_warning_level !== null && s.storage_warning_level !== undefined);
  return (
    <div
      className="flex items-center gap-2 text-[12px] text-[#6B7280]"
      data-testid="storage-bar"
    >
      <Database size={14} />
      <span>TavroDrive</span>
      <span className="h-1.5 w-10 overflow-hidden rounded-full bg-[#F3F4F6]">
        <span
          className="block h-full"
          style={{
            width: `${storageFillPercent(s.storage_used_bytes, s.storage_limit_bytes)}%`,
            background: colour,
          }}
        />
      </span>
      <span style={strong ? { color: colour, fontWeight: 600 } : undefined}>
        {s.is_storage_full
          ? `Full — ${formatBytes(s.storage_limit_bytes)} used`
          : `${formatBytes(s.storage_used_bytes)} of ${formatBytes(s.storage_limit_bytes)}`}
      </span>
    </div>
  );
}
