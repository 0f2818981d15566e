import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "./testing/fakeShell";
import { deliverForTest } from "./bridge";
import { getCurrent, onOpenUrl } from "./deepLink";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => shell.restore());

const deliver = (payload: unknown) =>
  deliverForTest({
    kind: "event",
    event: "deep-link://new-url",
    payload,
    source: "native",
  });

describe("deep links", () => {
  it("answers the current links or null", async () => {
    shell.answers.set("deep-link|get_current", () => null);
    expect(await getCurrent()).toBeNull();
    shell.answers.set("deep-link|get_current", () => ["tavronotes://share/a"]);
    expect(await getCurrent()).toEqual(["tavronotes://share/a"]);
  });

  it("hands each list of new links to the handler until unlistened", async () => {
    const got: string[][] = [];
    const unlisten = await onOpenUrl((urls) => got.push(urls));
    expect(shell.callsTo("plugin:event|listen")[0].args).toEqual({
      event: "deep-link://new-url",
    });
    deliver(["zorvaneapp://action-items", 3]);
    deliver("not a list");
    unlisten();
    deliver(["tavronotes://share/late"]);
    expect(got).toEqual([["zorvaneapp://action-items"]]);
  });
});
