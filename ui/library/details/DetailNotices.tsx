import type { ReactNode } from "react";
import { Loader2, TriangleAlert } from "lucide-react";
import { refinePhaseLabel } from "./refinePhase";

export function ErrorBanner({
  text,
  onDismiss,
  action,
}: {
  text: string;
  onDismiss?: () => void;
  action?: ReactNode;
}) {
  return (
    <div
      role="alert"
      className="flex items-center gap-3 rounded-xl border border-[#FECACA] bg-[#FEF2F2] px-4 py-3 text-[14px] text-[#B91C1C]"
    >
      <span className="flex-1">{text}</span>
      {action}
      {onDismiss && (
        <button type="button" className="font-medium" onClick={onDismiss}>
          Dismiss
        </button>
      )}
    </div>
  );
}

export function RefiningBanner({
  phase,
  progress,
}: {
  phase: string;
  progress: number;
}) {
  return (
    <div
      data-testid="refine-banner"
      className="flex items-center gap-3 rounded-xl bg-[#FFF0F0] px-4 py-3 text-[14px] text-[#111827]"
    >
      <Loader2 size={16} className="animate-spin text-[#FF6B6B]" />
      <span className="flex-1" data-testid="refine-phase">
        {refinePhaseLabel(phase)}
      </span>
      <span data-testid="refine-progress">{`${progress}%`}</span>
    </div>
  );
}

export function Note({ children }: { children: ReactNode }) {
  return (
    <p className="rounded-xl bg-[#F8F9FB] px-4 py-3 text-[13px] text-[#6B7280]">
      {children}
    </p>
  );
}

export function GapsWarning() {
  return (
    <p className="flex items-center gap-2 text-[13px] text-[#B45309]">
      <TriangleAlert size={14} />
      Transcript may have gaps due to your bad network
    </p>
  );
}
