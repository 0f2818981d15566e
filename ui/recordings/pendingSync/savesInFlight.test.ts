import { describe, expect, it } from "vitest";
import {
  claimForRun,
  clearSaveInFlight,
  isSaveInFlight,
  markSaveInFlight,
} from "./savesInFlight";

describe("who works on a queued recording", () => {
  it("a run cannot take an entry whose save is in flight, and can once the save has ended", async () => {
    await markSaveInFlight("a");
    expect(isSaveInFlight("a")).toBe(true);
    expect(claimForRun("a")).toBeNull();
    clearSaveInFlight("a");
    const release = claimForRun("a");
    expect(release).not.toBeNull();
    release!();
  });

  it("a save that begins while a run holds the entry is marked at once and waits for the run", async () => {
    const release = claimForRun("b")!;
    let saveMayGoOn = false;
    const marked = markSaveInFlight("b").then(() => {
      saveMayGoOn = true;
    });
    expect(isSaveInFlight("b")).toBe(true);
    expect(claimForRun("b")).toBeNull(); // no second run either
    await Promise.resolve();
    expect(saveMayGoOn).toBe(false);
    release();
    await marked;
    expect(saveMayGoOn).toBe(true);
    clearSaveInFlight("b");
  });
});
