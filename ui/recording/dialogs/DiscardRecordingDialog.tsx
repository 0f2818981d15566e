export interface DiscardRecordingDialogProps {
  onCancel: () => void;
  onConfirm: () => void;
}

/** Asks before a recording is thrown away. */
export function DiscardRecordingDialog({
  onCancel,
  onConfirm,
}: DiscardRecordingDialogProps) {
  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center bg-black/50 px-5">
      <div
        role="dialog"
        aria-label="Discard recording?"
        className="flex w-full max-w-[340px] flex-col gap-3 rounded-2xl bg-white p-6 shadow-xl"
      >
        <h2 className="text-lg font-bold text-app-text">Discard recording?</h2>
        <p className="text-sm text-app-text-secondary">
          Are you sure you want to discard this recording? This action cannot be
          undone.
        </p>
        <div className="mt-2 flex justify-end gap-2">
          <button
            type="button"
            onClick={onCancel}
            className="rounded-lg border border-app-border px-4 py-2 text-sm"
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={onConfirm}
            className="rounded-lg bg-app-primary px-4 py-2 text-sm font-semibold text-white hover:bg-app-primary-dark"
          >
            Discard
          </button>
        </div>
      </div>
    </div>
  );
}
