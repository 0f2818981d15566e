/**
 * True when a paged read holds no page because its first page failed. A later page or a re-read
 * that fails also sets the read's error, but the pages already loaded stay and are shown.
 */
export function firstPageFailed(query: {
  isError: boolean;
  data: unknown;
}): boolean {
  return query.isError && query.data === undefined;
}
