// The processes a benchmark looks at: a program and everything it started.
import { execFileSync } from "node:child_process";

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
