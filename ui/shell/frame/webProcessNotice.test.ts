import { afterEach, describe, expect, it } from "vitest";
import { useAlertStore } from "../../common/alerts/alertStore";
import {
  showWebProcessNotice,
  WEB_PROCESS_NOTICE_MESSAGE,
  WEB_PROCESS_NOTICE_TITLE,
} from "./webProcessNotice";

afterEach(() => {
  delete window.__TN_IPC__;
  useAlertStore.setState({ queue: [] });
});

describe("the notice after the web process ended", () => {
  it.each([
    ["a normal start", null, 0],
    ["a page of an older shell without the flag", undefined, 0],
    ["a reload after a crash", { reason: "crashed" as const, count: 1 }, 1],
    [
      "a reload after the memory limit",
      { reason: "exceeded-memory-limit" as const, count: 2 },
      1,
    ],
  ])("%s", (_case, webProcessEnded, alerts) => {
    window.__TN_IPC__ = { label: "main", queue: [], webProcessEnded };
    showWebProcessNotice();
    const queue = useAlertStore.getState().queue;
    expect(queue).toHaveLength(alerts);
    if (alerts) {
      expect(queue[0]).toMatchObject({
        type: "warning",
        title: WEB_PROCESS_NOTICE_TITLE,
        message: WEB_PROCESS_NOTICE_MESSAGE,
      });
    }
  });
});
