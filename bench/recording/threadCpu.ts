// CPU time per process and per thread from /proc, for the recording cost benchmark.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { descendants } from "../processTree";

export { descendants };

export const TICKS = Number(
  execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim(),
);

export function commOf(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

/** A process's role in the table: the program itself, or the WebKit process it started. */
export function roleOf(pid: number, root: number): string {
  if (pid === root) return "program";
  const comm = commOf(pid);
  if (comm.startsWith("WebKitWebProces")) return "web process";
  if (comm.startsWith("WebKitNetworkPr")) return "network process";
  return comm || "other";
}

/** utime + stime of every thread of `pids`, keyed "role|thread name|tid". */
function sample(pids: number[], root: number): Map<string, number> {
  const out = new Map<string, number>();
  for (const pid of pids) {
    const role = roleOf(pid, root);
    let tids: string[] = [];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
        const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        out.set(
          `${role}|${name}|${tid}`,
          Number(fields[11]) + Number(fields[12]),
        );
      } catch {
        // The thread ended meanwhile.
      }
    }
  }
  return out;
}

export interface CpuWindow {
  seconds: number;
  /** % of one core per role. */
  byProcess: Map<string, number>;
  /** % of one core per "role / thread name" (threads of one name summed). */
  byThread: Map<string, number>;
  total: number;
}

/** CPU of `pids` (the tree of `root`) over `seconds` of wall time, in % of one core. */
export async function measureCpu(
  root: number,
  seconds: number,
): Promise<CpuWindow> {
  const pids = descendants(root);
  const before = sample(pids, root);
  const t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = sample(descendants(root), root);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const byProcess = new Map<string, number>();
  const byThread = new Map<string, number>();
  let total = 0;
  for (const [key, ticks] of after) {
    const used = ticks - (before.get(key) ?? 0);
    if (used <= 0) continue;
    const pct = (100 * used) / TICKS / wall;
    const [role, name] = key.split("|");
    byProcess.set(role!, (byProcess.get(role!) ?? 0) + pct);
    const thread = `${role} / ${name}`;
    byThread.set(thread, (byThread.get(thread) ?? 0) + pct);
    total += pct;
  }
  return { seconds: wall, byProcess, byThread, total };
}

const ROLES = ["program", "web process", "network process"];

/** One row per state: each role and the total, in % of one core. */
export function processTable(rows: [string, CpuWindow][]): string {
  const lines = [
    `| state | ${ROLES.join(" | ")} | total (% of one core) |`,
    `|---|${ROLES.map(() => "---|").join("")}---|`,
  ];
  for (const [state, w] of rows) {
    const cells = ROLES.map((r) => (w.byProcess.get(r) ?? 0).toFixed(1));
    lines.push(
      `| ${state} | ${cells.join(" | ")} | **${w.total.toFixed(1)}** |`,
    );
  }
  return lines.join("\n");
}

/** The threads above 0.2 % in any state, one column per state. */
export function threadTable(rows: [string, CpuWindow][]): string {
  const names = new Set<string>();
  for (const [, w] of rows)
    for (const [name, pct] of w.byThread) if (pct >= 0.2) names.add(name);
  const sorted = [...names].sort(
    (a, b) =>
      Math.max(...rows.map(([, w]) => w.byThread.get(b) ?? 0)) -
      Math.max(...rows.map(([, w]) => w.byThread.get(a) ?? 0)),
  );
  const lines = [
    `| thread | ${rows.map(([s]) => s).join(" | ")} |`,
    `|---|${rows.map(() => "---|").join("")}`,
  ];
  for (const name of sorted)
    lines.push(
      `| ${name} | ${rows.map(([, w]) => (w.byThread.get(name) ?? 0).toFixed(1)).join(" | ")} |`,
    );
  return lines.join("\n");
}
