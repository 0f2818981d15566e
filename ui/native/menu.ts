import { listen, type UnlistenFn } from "./event";
import { invoke } from "./invoke";

export interface MenuItemOptions {
  id?: string;
  text: string;
  enabled?: boolean;
  /** Set for a check item. */
  checked?: boolean;
  accelerator?: string;
  /** Image resource id. */
  icon?: number;
  items?: MenuItemSpec[];
  /** Called when the user picks the item. */
  action?: (id: string) => void;
}
export type MenuItemSpec = MenuItemOptions | { item: "Separator"; id?: string };

export interface MenuItemState {
  id: string;
  text?: string;
  enabled?: boolean;
  checked?: boolean | null;
  item?: "Separator";
  items?: MenuItemState[];
}

/** "menu://click" payload: which item of which menu was picked. */
export interface MenuClick {
  menu: number;
  id: string;
}

const actions = new Map<string, (id: string) => void>();
let clickListener: Promise<UnlistenFn> | null = null;

function actionKey(menu: number, id: string): string {
  return `${menu}:${id}`;
}

function ensureClickListener(): Promise<UnlistenFn> {
  clickListener ??= listen<MenuClick>("menu://click", (e) =>
    actions.get(actionKey(e.payload.menu, e.payload.id))?.(e.payload.id),
  );
  return clickListener;
}

let generated = 0;

function strip(
  items: MenuItemSpec[],
  collected: Array<[string, (id: string) => void]>,
): object[] {
  return items.map((spec) => {
    if ("item" in spec) return spec;
    const { action, items: sub, ...rest } = spec;
    const id = rest.id ?? `page-item-${++generated}`;
    if (action) collected.push([id, action]);
    return { ...rest, id, ...(sub ? { items: strip(sub, collected) } : {}) };
  });
}

/** A menu held by the shell; the tray shows it. Item clicks reach this page. */
export class Menu {
  private constructor(readonly rid: number) {}

  static async new(options: { items?: MenuItemSpec[] } = {}): Promise<Menu> {
    const collected: Array<[string, (id: string) => void]> = [];
    const items = strip(options.items ?? [], collected);
    if (collected.length > 0) await ensureClickListener();
    const menu = new Menu(await invoke<number>("plugin:menu|new", { items }));
    for (const [id, action] of collected)
      actions.set(actionKey(menu.rid, id), action);
    return menu;
  }

  async append(items: MenuItemSpec[]): Promise<void> {
    const collected: Array<[string, (id: string) => void]> = [];
    const stripped = strip(items, collected);
    if (collected.length > 0) await ensureClickListener();
    await invoke("plugin:menu|append", { rid: this.rid, items: stripped });
    for (const [id, action] of collected)
      actions.set(actionKey(this.rid, id), action);
  }

  items(): Promise<MenuItemState[]> {
    return invoke<MenuItemState[]>("plugin:menu|items", { rid: this.rid });
  }

  async remove(id: string): Promise<void> {
    await invoke("plugin:menu|remove", { rid: this.rid, id });
    actions.delete(actionKey(this.rid, id));
  }

  setText = (id: string, text: string) =>
    invoke<null>("plugin:menu|set_text", { rid: this.rid, id, text });
  setEnabled = (id: string, enabled: boolean) =>
    invoke<null>("plugin:menu|set_enabled", { rid: this.rid, id, enabled });
  setChecked = (id: string, checked: boolean) =>
    invoke<null>("plugin:menu|set_checked", { rid: this.rid, id, checked });
  isChecked = (id: string) =>
    invoke<boolean>("plugin:menu|is_checked", { rid: this.rid, id });
  /** Pops the menu up at the pointer in the given window (the current one by default). */
  popup = (label?: string) =>
    invoke<null>("plugin:menu|popup", {
      rid: this.rid,
      ...(label ? { label } : {}),
    });
}
