import { useInfiniteQuery } from "@tanstack/react-query";
import { fetchRecordings } from "../../recordings/api/recordingsApi";
import type { RecordingsPage } from "../../recordings/model/recordingTypes";
import { queryKeys } from "../../session/api/queryClient";

export const RECORDINGS_PAGE_SIZE = 20;

export function nextPageOf(last: RecordingsPage): number | undefined {
  return last.pagination?.has_next
    ? last.pagination.current_page + 1
    : undefined;
}

/** The service's recordings, page after page. */
export function useRecordingPages() {
  return useInfiniteQuery({
    queryKey: [queryKeys.recordings],
    queryFn: ({ pageParam }) =>
      fetchRecordings(pageParam, RECORDINGS_PAGE_SIZE),
    initialPageParam: 1,
    getNextPageParam: nextPageOf,
  });
}
