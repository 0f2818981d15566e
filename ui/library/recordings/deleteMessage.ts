/** The delete confirmation's question about one recording. */
export function deleteMessage(fileName: string): string {
  return `Are you sure you want to delete "${fileName}"? This action cannot be undone.`;
}
