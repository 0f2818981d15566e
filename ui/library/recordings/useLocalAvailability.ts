import { useEffect, useState } from "react";
import type { RecordingInfo } from "../../recordings/model/recordingTypes";
import { ownLocalTranscriptFile } from "../details/storeNotes";
import { rowsToCheck, type LocalAvailability } from "./listRows";

/**
 * Whether each local row's transcript file is on this computer. Checks run one after another
 * whenever the service rows change; results of a superseded round are dropped.
 */
export function useLocalAvailability(
  serviceRows: readonly RecordingInfo[],
): LocalAvailability {
  const [availability, setAvailability] = useState<LocalAvailability>({});
  useEffect(() => {
    let current = true;
    const rows = rowsToCheck(serviceRows, availability);
    if (rows.length === 0) return;
    void (async () => {
      const found: Record<string, boolean> = {};
      for (const row of rows) {
        found[String(row.id)] = (await ownLocalTranscriptFile(row)) !== null;
        if (!current) return;
      }
      setAvailability((known) => ({ ...known, ...found }));
    })();
    return () => {
      current = false;
    };
    // Only a change of the service rows starts a new round.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [serviceRows]);
  return availability;
}
