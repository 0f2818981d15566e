// Settings, account and the organisation storage gate in the real program against the stand-in.
// One program start: an organisation administrator first, then an individual on the same program.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { App } from "./harness";
import { answerFileDialog } from "./fileDialog";
import { PagesTestBed, click, bodyHas, go } from "./pagesSupport";
import { SEED_EMAILS } from "../service/state/seeds";

function recordingLauncher(dir: string) {
  const log = join(dir, "opened.log");
  const command = join(dir, "open");
  writeFileSync(
    command,
    `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${log}'; done\n`,
  );
  chmodSync(command, 0o755);
  return {
    command,
    opened: () =>
      existsSync(log)
        ? readFileSync(log, "utf8").split("\n").filter(Boolean)
        : [],
  };
}

const ONE_PIXEL_PNG =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

describe("settings, account and the organisation storage gate", () => {
  const bed = new PagesTestBed();
  let app: App;
  let launcher: ReturnType<typeof recordingLauncher>;

  before(async () => {
    await bed.useStandIn();
    app = await bed.startApp();
    launcher = recordingLauncher(app.home);
    await app.stop();
    app = await bed.startApp({ TN_OPENER_COMMAND: launcher.command });
    await app.waitFor("window.location.hash === '#/login'", 20000);
  });
  after(async () => {
    await bed.finish(app);
    await bed.close();
  });

  test("an administrator without storage is stopped by the gate, the console opens once, and choosing storage lifts it", async () => {
    await bed.storeSessionAndReload(app, SEED_EMAILS.setupAdmin);
    await app.waitFor(
      "!!document.querySelector('[data-testid=enterprise-storage-gate]')",
      15000,
    );
    const deadline = Date.now() + 10000;
    while (launcher.opened().length === 0 && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 100));
    const opened = launcher.opened();
    assert.equal(opened.length, 1);
    assert.match(opened[0]!, /\/login\?token=.+&next=%2Fdashboard%2Fsettings$/);
    await bed.service.patchOrganisation("org-2", { storage: "managed" });
    await app.waitFor(
      "!document.querySelector('[data-testid=enterprise-storage-gate]')",
      40000,
    );
    assert.equal(launcher.opened().length, 1);
  });

  test("an individual connects Google Drive from the storage section, chooses it, and the next save goes there", async () => {
    await bed.storeSessionAndReload(app, SEED_EMAILS.individual);
    await go(app, "/settings?openStorageDropdown=true");
    await app.waitFor(bodyHas("Default : Local Device"), 10000);
    const before = launcher.opened().length;
    await click(app, "[data-testid='storage-row-Google Drive']");
    const deadline = Date.now() + 10000;
    while (launcher.opened().length === before && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 100));
    const consent = launcher.opened().at(-1)!;
    assert.ok((await fetch(consent)).ok, "the stand-in's consent page");
    await go(app, "/");
    await go(app, "/settings?openStorageDropdown=true");
    await app.waitFor(
      "document.querySelector(\"[data-testid='storage-row-Google Drive']\")?.textContent === 'Google DriveConnected'",
      10000,
    );
    await click(app, "[data-testid='storage-row-Google Drive']");
    await app.waitFor(bodyHas("Default : Google Drive"), 10000);
    assert.equal(
      await app
        .run(
          `return window.__tn.invoke("plugin:store|get", { path: "zorvane-desktop.json", key: "storagePreference" })`,
        )
        .then((v) => (v as [unknown])[0]),
      "drive",
    );
    await app.run(
      `window.__tnSaving.reviewPattern(16000, 7, [{ text: "hello" }]); return null;`,
    );
    assert.equal(
      await app.run(`return await window.__tnSaving.save("Drive save")`),
      true,
    );
    const saved = await bed.service.recordings(SEED_EMAILS.individual);
    const record = saved.find((r) => r.record.file_name === "Drive save");
    assert.equal(record?.record.target_cloud_provider, "google");
  });

  test("the profile name, picture and e-mail notifications are changed from the account screen", async () => {
    await go(app, "/account");
    await app.waitFor(
      "!!document.querySelector('input[aria-label=Name]')",
      10000,
    );
    await app.run(
      `const input = document.querySelector('input[aria-label=Name]');
       const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
       set.call(input, "Renamed User");
       input.dispatchEvent(new Event("input", { bubbles: true }));
       input.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
       return null;`,
    );
    const deadline = Date.now() + 10000;
    let name = "";
    while (Date.now() < deadline) {
      name = (await bed.service.user(SEED_EMAILS.individual)).record
        .name as string;
      if (name === "Renamed User") break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(name, "Renamed User");

    const pictureInDownloads = join(app.home, "Downloads", "me.png");
    writeFileSync(pictureInDownloads, Buffer.from(ONE_PIXEL_PNG, "base64"));
    await click(app, "button", "Change profile picture");
    await answerFileDialog("Open", pictureInDownloads);
    await app.waitFor(
      "!!document.querySelector('img[src*=\"/objects/\"]')",
      15000,
    );
    const record = (await bed.service.user(SEED_EMAILS.individual)).record;
    assert.match(String(record.profile_pic_url), /\/objects\//);

    await app.waitFor(
      "document.querySelector('[role=switch][aria-label=\"Email Notifications\"]')?.disabled === false",
      10000,
    );
    const was = await app.run<string>(
      `return document.querySelector('[role=switch][aria-label="Email Notifications"]').getAttribute("aria-checked")`,
    );
    await click(app, "[role=switch]", "Email Notifications");
    await click(app, "button", was === "true" ? "Disable" : "Enable");
    await app.waitFor(
      `document.querySelector('[role=switch][aria-label="Email Notifications"]').getAttribute("aria-checked") === ${JSON.stringify(was === "true" ? "false" : "true")}`,
      10000,
    );
  });

  test("deleting the account takes two presses and ends on /login with the token gone from the keyring", async () => {
    await click(
      app,
      "button",
      "Delete AccountPermanently remove your account and data",
    );
    await click(app, "button", "Delete");
    assert.ok(await bed.service.user(SEED_EMAILS.individual));
    await click(app, "button", "Yes, Delete");
    await app.waitFor("window.location.hash === '#/login'", 15000);
    assert.equal(
      await app.run(
        `return window.__tn.invoke("plugin:credential-store|get", {})`,
      ),
      null,
    );
    await assert.rejects(bed.service.user(SEED_EMAILS.individual));
  });
});
