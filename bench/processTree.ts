// The processes a benchmark looks at: a program and everything it started.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import type { App } from "../tests/e2e/harness";

/** `pid` and every process below it. */
export function descendants(pid: number): number[] {
  let listing = "";
  try {
    listing = execFileSync("ps", ["-o", "pid=", "--ppid", String(pid)], {
      encoding: "utf8",
    });
  } catch {
    listing = ""; // ps exits 1 when there are no children
  }
  const children = listing
    .split("\n")
    .map((l) => Number(l.trim()))
    .filter((n) => n > 0);
  return [pid, ...children.flatMap(descendants)];
}

/** Proportional set size of `pids` together, in MiB; a process that ended meanwhile counts 0. */
export function pssMiB(pids: number[]): number {
  let kib = 0;
  for (const pid of pids) {
    try {
      const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      kib += Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
    } catch {
      // a process that ended meanwhile
    }
  }
  return kib / 1024;
}

/** The WebKitWebDriver process `app` was started through. */
export function driverPid(app: App): number {
  return (app as unknown as { driverProcess: { pid: number } }).driverProcess
    .pid;
}

/** The program `app` started: the process named tavronotes under its WebKitWebDriver. */
export function programOf(app: App): number {
  const program = descendants(driverPid(app)).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, "utf8").trim() === "tavronotes";
    } catch {
      return false;
    }
  });
  if (program === undefined) throw new Error("the program is not running");
  return program;
}
