import { apiClient } from "../../session/api/apiClient";

/** Tells the service how much recording time was thrown away; failures are ignored. */
export async function reportDiscardedTime(seconds: number): Promise<void> {
  try {
    await apiClient.post("/database/recording-time/discarded", {
      duration_seconds: seconds,
    });
  } catch {
    // The report only adjusts usage figures.
  }
}
