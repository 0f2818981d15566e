import type { AppImage } from "./image";
import { invoke } from "./invoke";
import type { Menu } from "./menu";

export interface TrayIconOptions {
  id?: string;
  icon?: AppImage | null;
  menu?: Menu;
  tooltip?: string;
  title?: string;
  /**
   * Recorded for desktops whose tray host lets the program decide; with StatusNotifierItem
   * hosts the host opens the menu on a click and the menu's items carry the actions.
   */
  showMenuOnLeftClick?: boolean;
}

/** A tray icon (StatusNotifierItem). Without a tray host on the desktop it simply is not shown. */
export class TrayIcon {
  private constructor(
    readonly rid: number,
    readonly id: string,
  ) {}

  static async new(options: TrayIconOptions = {}): Promise<TrayIcon> {
    const { icon, menu, ...rest } = options;
    const created = await invoke<{ rid: number; id: string }>(
      "plugin:tray|new",
      {
        options: {
          ...rest,
          ...(icon ? { icon: icon.rid } : {}),
          ...(menu ? { menu: menu.rid } : {}),
        },
      },
    );
    return new TrayIcon(created.rid, created.id);
  }

  static async getById(id: string): Promise<TrayIcon | null> {
    const rid = await invoke<number | null>("plugin:tray|get_by_id", { id });
    return rid === null ? null : new TrayIcon(rid, id);
  }

  static removeById(id: string): Promise<boolean> {
    return invoke<boolean>("plugin:tray|remove_by_id", { id });
  }

  setIcon = (icon: AppImage | null) =>
    invoke<null>("plugin:tray|set_icon", {
      rid: this.rid,
      icon: icon ? icon.rid : null,
    });
  setMenu = (menu: Menu | null) =>
    invoke<null>("plugin:tray|set_menu", {
      rid: this.rid,
      menu: menu ? menu.rid : null,
    });
  setTooltip = (tooltip: string) =>
    invoke<null>("plugin:tray|set_tooltip", { rid: this.rid, tooltip });
  setVisible = (visible: boolean) =>
    invoke<null>("plugin:tray|set_visible", { rid: this.rid, visible });
  setShowMenuOnLeftClick = (onLeft: boolean) =>
    invoke<null>("plugin:tray|set_show_menu_on_left_click", {
      rid: this.rid,
      onLeft,
    });
}
