// Where a failed save is reported for Home to show: the recording store registers itself here,
// so the queue and the save jobs do not depend on the recorder.

export interface SaveFailure {
  recordingName: string;
  message: string;
}

type Reporter = (failure: SaveFailure) => void;

let reporter: Reporter | null = null;

export function setSaveFailureReporter(next: Reporter | null): void {
  reporter = next;
}

export function reportSaveFailure(failure: SaveFailure): void {
  if (reporter) reporter(failure);
  else
    console.error(
      "[recording] save failed:",
      failure.recordingName,
      failure.message,
    );
}
