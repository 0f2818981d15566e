import { create } from "zustand";

export type AlertType =
  "success" | "error" | "warning" | "info" | "confirmation";
export type AlertButtonStyle = "secondary" | "primary" | "danger" | "success";

export interface AlertButton {
  label: string;
  style?: AlertButtonStyle;
  onClick?: () => void;
}

export interface Alert {
  id: number;
  type: AlertType;
  title: string;
  message: string;
  buttons: AlertButton[];
}

export type NewAlert = Omit<Alert, "id">;

interface AlertState {
  queue: Alert[];
}

export const useAlertStore = create<AlertState>(() => ({ queue: [] }));

// Ids count for the life of the page and are never reused.
let nextAlertId = 1;

export function showAlert(alert: NewAlert): void {
  const entry: Alert = {
    ...alert,
    buttons: [...alert.buttons],
    id: nextAlertId++,
  };
  useAlertStore.setState((state) => ({ queue: [...state.queue, entry] }));
}

export function dismissAlert(id: number): void {
  useAlertStore.setState((state) => {
    const queue = state.queue.filter((a) => a.id !== id);
    return queue.length === state.queue.length ? state : { queue };
  });
}
