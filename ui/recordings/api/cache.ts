import { queryClient, queryKeys } from "../../session/api/queryClient";

/** Marks the recordings list and the statistics stale (after a save, sync, import, deletion or move). */
export function invalidateRecordings(): void {
  void queryClient.invalidateQueries({ queryKey: [queryKeys.recordings] });
  void queryClient.invalidateQueries({ queryKey: [queryKeys.stats] });
}

/** Marks the statistics stale. */
export function invalidateStats(): void {
  void queryClient.invalidateQueries({ queryKey: [queryKeys.stats] });
}
