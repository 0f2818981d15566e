import { invoke } from "./invoke";

/** An image held by the shell (for tray and menu icons), by resource id. */
export class AppImage {
  constructor(readonly rid: number) {}

  /** From raw RGBA pixels (width * height * 4 bytes). */
  static async new(
    rgba: Uint8Array | number[],
    width: number,
    height: number,
  ): Promise<AppImage> {
    return new AppImage(
      await invoke<number>("plugin:image|new", {
        rgba: Array.from(rgba),
        width,
        height,
      }),
    );
  }

  /** From encoded bytes (PNG, JPEG, ICO, ...). */
  static async fromBytes(bytes: Uint8Array | ArrayBuffer): Promise<AppImage> {
    return new AppImage(await invoke<number>("plugin:image|from_bytes", bytes));
  }

  /** From an image file (absolute path). */
  static async fromPath(path: string): Promise<AppImage> {
    return new AppImage(
      await invoke<number>("plugin:image|from_path", { path }),
    );
  }

  async rgba(): Promise<Uint8Array> {
    return invoke<Uint8Array>("plugin:image|rgba", { rid: this.rid });
  }

  async size(): Promise<{ width: number; height: number }> {
    return invoke<{ width: number; height: number }>("plugin:image|size", {
      rid: this.rid,
    });
  }
}
