import type { AlertButtonStyle, AlertType } from "./alertStore";

export const ALERT_TYPE_STYLES: Record<
  AlertType,
  { color: string; background: string }
> = {
  success: { color: "#4CAF50", background: "#E8F5E9" },
  error: { color: "#F44336", background: "#FFEBEE" },
  warning: { color: "#E85D4F", background: "#FFEBEE" },
  info: { color: "#FF6B6B", background: "#FFF0F0" },
  confirmation: { color: "#9C27B0", background: "#F3E5F5" },
};

const PRIMARY = "#ff6b6b";

export const ALERT_BUTTON_STYLES: Record<
  AlertButtonStyle,
  { border: string; background: string; text: string }
> = {
  secondary: { border: "#E2E4E9", background: "#FFFFFF", text: "#0e1016" },
  primary: { border: PRIMARY, background: PRIMARY, text: "#FFFFFF" },
  danger: { border: "#F44336", background: "#F44336", text: "#FFFFFF" },
  success: { border: "#4CAF50", background: "#4CAF50", text: "#FFFFFF" },
};
