import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { deliverForTest, injected } from "./bridge";
import { Menu } from "./menu";
import { setTransport, type IpcBody } from "./transport";
import { AppWindow, getCurrentWindow, getWindow } from "./window";

interface Call {
  name: string;
  args: unknown;
}

let calls: Call[];
let restore: () => void;

beforeEach(() => {
  calls = [];
  injected().label = "main";
  restore = setTransport(async (name: string, body: IpcBody) => {
    calls.push({ name, args: body.kind === "json" ? body.value : body.value });
    if (name === "plugin:window|get_all_windows")
      return { ok: true, value: ["main", "floater"] };
    if (name === "plugin:menu|new") return { ok: true, value: 7 };
    return { ok: true, value: null };
  });
});
afterEach(() => restore());

const flush = () => new Promise((r) => setTimeout(r, 0));
const closeRequest = (reason: string) =>
  deliverForTest({
    kind: "event",
    event: "window://close-requested",
    payload: { reason },
    source: "native",
  });

describe("windows", () => {
  it("addresses the target window by label with the value under its named key", async () => {
    const floater = await getWindow("floater");
    await floater!.setSize({ type: "Logical", width: 240, height: 80 });
    await floater!.setPosition({ type: "Physical", x: 3, y: 4 });
    expect(calls.slice(1)).toEqual([
      {
        name: "plugin:window|set_size",
        args: {
          label: "floater",
          size: { type: "Logical", width: 240, height: 80 },
        },
      },
      {
        name: "plugin:window|set_position",
        args: { label: "floater", position: { type: "Physical", x: 3, y: 4 } },
      },
    ]);
    expect(await getWindow("gone")).toBeNull();
  });

  it("a close handler that prevents the default keeps the window; one that does not destroys it", async () => {
    const reasons: string[] = [];
    let refuse = true;
    const off = await getCurrentWindow().onCloseRequested((event) => {
      reasons.push(event.reason);
      if (refuse) event.preventDefault();
    });
    closeRequest("terminate");
    await flush();
    expect(calls.map((c) => c.name)).not.toContain("plugin:window|destroy");
    refuse = false;
    closeRequest("close-button");
    await flush();
    expect(reasons).toEqual(["terminate", "close-button"]);
    expect(calls.filter((c) => c.name === "plugin:window|destroy")).toEqual([
      { name: "plugin:window|destroy", args: { label: "main" } },
    ]);
    off();
    expect(calls.at(-1)).toEqual({
      name: "plugin:event|unlisten",
      args: { event: "window://close-requested" },
    });
  });

  it("refuses to listen to another window's events", async () => {
    await expect(
      new AppWindow("floater").onResized(() => undefined),
    ).rejects.toThrow(/own page/);
  });
});

describe("menus", () => {
  it("routes clicks to the action of the picked item", async () => {
    const picked: string[] = [];
    const menu = await Menu.new({
      items: [
        { id: "show", text: "Show", action: (id) => picked.push(id) },
        { item: "Separator" },
        { id: "quit", text: "Quit", action: (id) => picked.push(id) },
      ],
    });
    const created = calls.find((c) => c.name === "plugin:menu|new");
    expect(created?.args).toEqual({
      items: [
        { id: "show", text: "Show" },
        { item: "Separator" },
        { id: "quit", text: "Quit" },
      ],
    });
    deliverForTest({
      kind: "event",
      event: "menu://click",
      payload: { menu: menu.rid, id: "quit" },
      source: "native",
    });
    deliverForTest({
      kind: "event",
      event: "menu://click",
      payload: { menu: 99, id: "show" },
      source: "native",
    });
    expect(picked).toEqual(["quit"]);
  });
});
