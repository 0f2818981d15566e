import { injected } from "./bridge";
import { listen, type Event, type UnlistenFn } from "./event";
import { invoke } from "./invoke";

export type WindowLabel = "main" | "floater" | string;

/** The label of the window this page runs in ("main" or "floater"). */
export function currentWindowLabel(): WindowLabel {
  return injected().label;
}

export interface PhysicalSize {
  width: number;
  height: number;
}
export interface PhysicalPosition {
  x: number;
  y: number;
}
export type Size = {
  type: "Logical" | "Physical";
  width: number;
  height: number;
};
export type Position = { type: "Logical" | "Physical"; x: number; y: number };

export interface Monitor {
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
}

export type CloseReason = "close-button" | "shortcut" | "page" | "terminate";

export interface CloseRequestedEvent {
  reason: CloseReason;
  /** Keeps the window open; the handler then decides what happens (e.g. the quit flow). */
  preventDefault(): void;
  isDefaultPrevented(): boolean;
}

/** A program window, addressed by label. Geometry is in physical pixels. */
export class AppWindow {
  constructor(readonly label: WindowLabel) {}

  private call<T>(
    operation: string,
    args: Record<string, unknown> = {},
  ): Promise<T> {
    return invoke<T>(`plugin:window|${operation}`, {
      label: this.label,
      ...args,
    });
  }

  show = () => this.call<null>("show");
  hide = () => this.call<null>("hide");
  setFocus = () => this.call<null>("set_focus");
  minimize = () => this.call<null>("minimize");
  unminimize = () => this.call<null>("unminimize");
  center = () => this.call<null>("center");
  startDragging = () => this.call<null>("start_dragging");
  /** Asks the window to close; a page listening with onCloseRequested may refuse. */
  close = () => this.call<null>("close");
  /** Closes without asking the page; destroying "main" ends the program. */
  destroy = () => this.call<null>("destroy");

  isVisible = () => this.call<boolean>("is_visible");
  isMinimized = () => this.call<boolean>("is_minimized");
  isMaximized = () => this.call<boolean>("is_maximized");
  isFocused = () => this.call<boolean>("is_focused");
  isDecorated = () => this.call<boolean>("is_decorated");
  isResizable = () => this.call<boolean>("is_resizable");
  isAlwaysOnTop = () => this.call<boolean>("is_always_on_top");
  title = () => this.call<string>("title");
  scaleFactor = () => this.call<number>("scale_factor");
  innerSize = () => this.call<PhysicalSize>("inner_size");
  outerSize = () => this.call<PhysicalSize>("outer_size");
  innerPosition = () => this.call<PhysicalPosition>("inner_position");
  outerPosition = () => this.call<PhysicalPosition>("outer_position");
  currentMonitor = () => this.call<Monitor | null>("current_monitor");
  primaryMonitor = () => this.call<Monitor | null>("primary_monitor");
  availableMonitors = () => this.call<Monitor[]>("available_monitors");

  setSize = (size: Size) => this.call<null>("set_size", { size });
  setPosition = (position: Position) =>
    this.call<null>("set_position", { position });
  setAlwaysOnTop = (value: boolean) =>
    this.call<null>("set_always_on_top", { value });

  /**
   * Listens for this window's own events; they reach only the page of the window itself, so
   * these helpers work on the current window.
   */
  private own<T>(
    event: string,
    handler: (payload: T) => void,
  ): Promise<UnlistenFn> {
    if (this.label !== currentWindowLabel()) {
      return Promise.reject(
        new Error(
          `window events reach only their own page (this page runs in "${currentWindowLabel()}")`,
        ),
      );
    }
    return listen<T>(event, (e: Event<T>) => handler(e.payload));
  }

  onResized = (handler: (size: PhysicalSize) => void) =>
    this.own("window://resized", handler);
  onMoved = (handler: (position: PhysicalPosition) => void) =>
    this.own("window://moved", handler);
  onFocusChanged = async (
    handler: (focused: boolean) => void,
  ): Promise<UnlistenFn> => {
    const offFocus = await this.own<null>("window://focus", () =>
      handler(true),
    );
    const offBlur = await this.own<null>("window://blur", () => handler(false));
    return () => {
      offFocus();
      offBlur();
    };
  };
  onVisibilityChanged = async (
    handler: (visible: boolean) => void,
  ): Promise<UnlistenFn> => {
    const offShown = await this.own<null>("window://shown", () =>
      handler(true),
    );
    const offHidden = await this.own<null>("window://hidden", () =>
      handler(false),
    );
    return () => {
      offShown();
      offHidden();
    };
  };
  onMinimizedChanged = async (
    handler: (minimized: boolean) => void,
  ): Promise<UnlistenFn> => {
    const offMin = await this.own<null>("window://minimized", () =>
      handler(true),
    );
    const offRestore = await this.own<null>("window://unminimized", () =>
      handler(false),
    );
    return () => {
      offMin();
      offRestore();
    };
  };

  /**
   * While a handler is installed the shell asks this page before the window closes (close button,
   * Ctrl+W, close(), and for "main" also SIGTERM, Ctrl+Q and the session ending). A handler that
   * does not call preventDefault() lets the window close.
   */
  onCloseRequested = (
    handler: (event: CloseRequestedEvent) => void | Promise<void>,
  ) =>
    this.own<{ reason: CloseReason }>("window://close-requested", (payload) => {
      let prevented = false;
      const event: CloseRequestedEvent = {
        reason: payload?.reason ?? "page",
        preventDefault: () => {
          prevented = true;
        },
        isDefaultPrevented: () => prevented,
      };
      void Promise.resolve(handler(event)).then(() => {
        if (!prevented) return this.destroy();
        return undefined;
      });
    });
}

/** The window this page runs in. */
export function getCurrentWindow(): AppWindow {
  return new AppWindow(currentWindowLabel());
}

/** A window by label, or null when it does not exist (any more). */
export async function getWindow(label: WindowLabel): Promise<AppWindow | null> {
  const labels = await invoke<string[]>("plugin:window|get_all_windows", {});
  return labels.includes(label) ? new AppWindow(label) : null;
}

export async function getAllWindows(): Promise<AppWindow[]> {
  const labels = await invoke<string[]>("plugin:window|get_all_windows", {});
  return labels.map((label) => new AppWindow(label));
}
