export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel?: string;
  onCancel: () => void;
  onConfirm: () => void;
  danger?: boolean;
}

/** A yes/no question; only its two buttons close it. */
export function ConfirmDialog({
  title,
  message,
  confirmLabel = "Confirm",
  onCancel,
  onConfirm,
  danger = true,
}: ConfirmDialogProps) {
  const confirmColours = danger
    ? "bg-app-primary hover:bg-app-primary-dark"
    : "bg-app-text-secondary hover:bg-app-text";
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50"
      data-testid="confirm-backdrop"
    >
      <div
        role="dialog"
        aria-label={title}
        className="flex w-[384px] flex-col gap-4 rounded-lg border border-app-border bg-app-card p-5 shadow-xl"
      >
        <h2 className="text-[16px] font-semibold text-app-text">{title}</h2>
        <p className="whitespace-pre-line text-[14px] text-app-text-secondary">
          {message}
        </p>
        <div className="flex justify-end gap-2">
          <button
            type="button"
            className="rounded-md px-4 py-2 text-[14px] text-app-text-secondary hover:bg-app-hover"
            onClick={onCancel}
          >
            Cancel
          </button>
          <button
            type="button"
            data-danger={danger}
            className={`rounded-md px-4 py-2 text-[14px] font-medium text-white ${confirmColours}`}
            onClick={onConfirm}
          >
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
