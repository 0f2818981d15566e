import type { ReactNode } from "react";
import { X } from "lucide-react";

/** A modal sheet at most 85 % of the window high; a click on the backdrop closes it. */
export function Sheet({
  title,
  actions,
  onClose,
  children,
}: {
  title: string;
  actions?: ReactNode;
  onClose: () => void;
  children: ReactNode;
}) {
  return (
    <div
      data-testid="sheet-backdrop"
      className="fixed inset-0 z-dialog flex items-center justify-center bg-black/50 p-6"
      onClick={onClose}
    >
      <div
        role="dialog"
        aria-label={title}
        className="flex max-h-[85vh] w-full max-w-[720px] flex-col rounded-2xl bg-white shadow-2xl"
        onClick={(event) => event.stopPropagation()}
      >
        <div className="flex items-center gap-2 border-b border-[#F3F4F6] px-5 py-3">
          <h2 className="flex-1 text-[17px] font-semibold text-[#111827]">
            {title}
          </h2>
          {actions}
          <button
            type="button"
            aria-label="Close"
            className="rounded-md p-1 text-[#6B7280] hover:bg-gray-100"
            onClick={onClose}
          >
            <X size={18} />
          </button>
        </div>
        <div className="overflow-y-auto px-5 py-4">{children}</div>
      </div>
    </div>
  );
}
