import type { ReactNode } from "react";
import { CheckCircle2, XCircle } from "lucide-react";
import { Spinner } from "../../common/components/Spinner";

export interface StorageOptionRowProps {
  tileColor: string;
  icon: ReactNode;
  title: string;
  status: string;
  connected?: boolean;
  active?: boolean;
  busy?: boolean;
  disabled?: boolean;
  onClick?: () => void;
  onDisconnect?: () => void;
  showDisconnect?: boolean;
}

/** One storage choice: highlighted when active (or, without `active`, when connected). */
export function StorageOptionRow({
  tileColor,
  icon,
  title,
  status,
  connected = false,
  active,
  busy = false,
  disabled = false,
  onClick,
  onDisconnect,
  showDisconnect = false,
}: StorageOptionRowProps) {
  const highlighted = active === undefined ? connected : active;
  return (
    <button
      type="button"
      data-testid={`storage-row-${title}`}
      data-highlighted={highlighted ? "true" : "false"}
      disabled={disabled && !showDisconnect}
      onClick={() => onClick?.()}
      className="flex w-full items-center gap-3 rounded-xl border border-app-border px-3 py-3 text-left disabled:cursor-default"
      style={{ background: highlighted ? "#F0FAF0" : undefined }}
    >
      <span
        className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg"
        style={{ background: tileColor }}
      >
        {icon}
      </span>
      <span className="min-w-0 flex-1">
        <span className="block text-[15px] font-semibold text-app-text">
          {title}
        </span>
        <span
          className="block text-[12px]"
          style={{ color: connected ? "#4CAF50" : "#7a7267" }}
        >
          {status}
        </span>
      </span>
      {busy ? (
        <Spinner />
      ) : (
        <span className="flex items-center gap-2">
          {highlighted && (
            <CheckCircle2 size={20} color="#4CAF50" aria-label="Selected" />
          )}
          {showDisconnect && (
            <span
              role="button"
              tabIndex={0}
              aria-label={`Disconnect ${title}`}
              onClick={(event) => {
                event.stopPropagation();
                onDisconnect?.();
              }}
              onKeyDown={(event) => {
                if (event.key === "Enter" || event.key === " ") {
                  event.preventDefault();
                  event.stopPropagation();
                  onDisconnect?.();
                }
              }}
            >
              <XCircle size={20} color="#9CA3AF" />
            </span>
          )}
        </span>
      )}
    </button>
  );
}
