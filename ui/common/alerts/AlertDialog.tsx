import type { ReactNode } from "react";
import {
  CircleCheck,
  CircleQuestionMark,
  CircleX,
  Info,
  TriangleAlert,
} from "lucide-react";
import type { AlertButton, AlertType } from "./alertStore";
import { ALERT_BUTTON_STYLES, ALERT_TYPE_STYLES } from "./alertStyles";

export interface AlertDialogProps {
  type?: AlertType;
  icon?: ReactNode;
  title: string;
  message: string;
  buttons: AlertButton[];
  onClose: () => void;
}

const DEFAULT_ICONS = {
  success: CircleCheck,
  error: CircleX,
  warning: TriangleAlert,
  info: Info,
  confirmation: CircleQuestionMark,
} as const;

/** A typed alert box; drawn by its caller while needed, closed only through its actions. */
export function AlertDialog({
  type = "info",
  icon,
  title,
  message,
  buttons,
  onClose,
}: AlertDialogProps) {
  const typeStyle = ALERT_TYPE_STYLES[type];
  const DefaultIcon = DEFAULT_ICONS[type];
  return (
    <div
      data-testid="alert-backdrop"
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 px-5"
      onClick={onClose}
    >
      <div
        role="alertdialog"
        aria-label={title}
        className="flex w-full max-w-[360px] flex-col items-center rounded-3xl bg-white p-7 text-center shadow-2xl"
        onClick={(e) => e.stopPropagation()}
      >
        <div
          className="flex h-16 w-16 items-center justify-center rounded-full"
          style={{ background: typeStyle.background, color: typeStyle.color }}
        >
          {icon ?? <DefaultIcon size={28} color={typeStyle.color} />}
        </div>
        <h2 className="mb-2 mt-4 text-[20px] font-bold text-[#0e1016]">
          {title}
        </h2>
        <p className="mb-6 text-[14px] leading-relaxed text-[#5f677a]">
          {message}
        </p>
        {buttons.length > 0 && (
          <div className="flex w-full gap-3">
            {buttons.map((button) => {
              const style = ALERT_BUTTON_STYLES[button.style ?? "secondary"];
              return (
                <button
                  key={button.label}
                  type="button"
                  data-style={button.style ?? "secondary"}
                  className="min-h-[50px] flex-1 rounded-2xl px-5 text-[14px] font-semibold"
                  style={{
                    border: `1.5px solid ${style.border}`,
                    background: style.background,
                    color: style.text,
                  }}
                  onClick={() => button.onClick?.()}
                >
                  {button.label}
                </button>
              );
            })}
          </div>
        )}
      </div>
    </div>
  );
}
