// Lists the imports between the top folders of ui/ and checks that they run one way, from the top
// layer down (ui/README.md says why the layers are what they are).
//
//   node --import tsx scripts/ui-layers.ts [ui-folder]
//
// Prints how many imports go from each top folder to each other one, then every import that goes
// up or sideways and every circle of modules; exits with 1 when there is any.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

/** Top to bottom. A folder may import only folders of the layers below its own. */
export const LAYERS: readonly (readonly string[])[] = [
  ["(start)"],
  ["shell"],
  ["library"],
  ["recording"],
  ["recordings"],
  ["session"],
  ["common"],
  ["native"],
];

/** The files directly in ui/ (the entry and its wiring) count as the folder "(start)". */
export const START = "(start)";

export interface ImportEdge {
  /** Importing module, relative to the ui folder, with "/" separators. */
  from: string;
  /** Imported module, relative to the ui folder. */
  to: string;
  specifier: string;
}

// Static and dynamic imports, re-exports, side-effect imports and the module paths that tests
// mock: each one ties the importing module to the imported one.
const IMPORT_PATTERN =
  /(?:\bfrom\s*|\bimport\s*\(\s*|\bimport\s+|\bvi\.(?:do)?[mM]ock\(\s*|\bimportActual(?:<[^>]*>)?\(\s*)(["'])([^"']+)\1/g;

const SOURCE_FILE = /\.(ts|tsx)$/;
const RESOLVE_SUFFIXES = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

function sourceFiles(folder: string): string[] {
  const found: string[] = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== "node_modules" && entry.name !== "public")
        found.push(...sourceFiles(path));
    } else if (SOURCE_FILE.test(entry.name)) {
      found.push(path);
    }
  }
  return found;
}

function resolveSpecifier(
  uiRoot: string,
  importer: string,
  specifier: string,
): string | null {
  let base: string;
  if (specifier.startsWith("@/")) base = join(uiRoot, specifier.slice(2));
  else if (specifier.startsWith(".")) base = join(dirname(importer), specifier);
  else return null;
  for (const suffix of RESOLVE_SUFFIXES) {
    const candidate = base + suffix;
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

const posix = (path: string) => path.split(sep).join("/");

/** Every import from one module of the folder to another module inside it. */
export function readImports(uiRoot: string): ImportEdge[] {
  const root = resolve(uiRoot);
  const edges: ImportEdge[] = [];
  for (const file of sourceFiles(root)) {
    const text = readFileSync(file, "utf8");
    for (const match of text.matchAll(IMPORT_PATTERN)) {
      const specifier = match[2];
      const target = resolveSpecifier(root, file, specifier);
      if (!target) continue;
      const to = posix(relative(root, target));
      if (to.startsWith("..")) continue; // the test stand-in of the service, outside the pages
      edges.push({ from: posix(relative(root, file)), to, specifier });
    }
  }
  return edges;
}

export function topFolder(modulePath: string): string {
  const slash = modulePath.indexOf("/");
  return slash < 0 ? START : modulePath.slice(0, slash);
}

/** "a -> b" and how many imports go from folder a to folder b (a ≠ b). */
export function folderPairs(edges: readonly ImportEdge[]): Map<string, number> {
  const pairs = new Map<string, number>();
  for (const edge of edges) {
    const from = topFolder(edge.from);
    const to = topFolder(edge.to);
    if (from === to) continue;
    const key = `${from} -> ${to}`;
    pairs.set(key, (pairs.get(key) ?? 0) + 1);
  }
  return new Map([...pairs].sort(([a], [b]) => a.localeCompare(b)));
}

/** Folder pairs that import each other. */
export function twoWayPairs(edges: readonly ImportEdge[]): [string, string][] {
  const pairs = folderPairs(edges);
  const twoWay: [string, string][] = [];
  for (const key of pairs.keys()) {
    const [a, b] = key.split(" -> ");
    if (a < b && pairs.has(`${b} -> ${a}`)) twoWay.push([a, b]);
  }
  return twoWay;
}

/** Imports that go to a folder not in a lower layer, or from or to a folder in no layer. */
export function layerViolations(
  edges: readonly ImportEdge[],
  layers: readonly (readonly string[])[] = LAYERS,
): ImportEdge[] {
  const depth = new Map<string, number>();
  layers.forEach((folders, index) =>
    folders.forEach((f) => depth.set(f, index)),
  );
  return edges.filter((edge) => {
    const from = topFolder(edge.from);
    const to = topFolder(edge.to);
    if (from === to) return false;
    const fromDepth = depth.get(from);
    const toDepth = depth.get(to);
    return (
      fromDepth === undefined || toDepth === undefined || toDepth <= fromDepth
    );
  });
}

/** Groups of modules that reach each other through imports (a module importing itself included). */
export function moduleCycles(edges: readonly ImportEdge[]): string[][] {
  const next = new Map<string, Set<string>>();
  for (const { from, to } of edges) {
    if (!next.has(from)) next.set(from, new Set());
    next.get(from)!.add(to);
  }
  // Tarjan's strongly connected components, iterative so that long chains need no deep stack.
  let counter = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const onStack = new Set<string>();
  const stack: string[] = [];
  const cycles: string[][] = [];
  for (const start of next.keys()) {
    if (index.has(start)) continue;
    const work: { node: string; targets: string[]; at: number }[] = [];
    const enter = (node: string) => {
      index.set(node, counter);
      low.set(node, counter);
      counter += 1;
      stack.push(node);
      onStack.add(node);
      work.push({ node, targets: [...(next.get(node) ?? [])], at: 0 });
    };
    enter(start);
    while (work.length > 0) {
      const frame = work[work.length - 1];
      if (frame.at < frame.targets.length) {
        const target = frame.targets[frame.at++];
        if (!index.has(target)) enter(target);
        else if (onStack.has(target))
          low.set(
            frame.node,
            Math.min(low.get(frame.node)!, index.get(target)!),
          );
        continue;
      }
      work.pop();
      if (work.length > 0) {
        const parent = work[work.length - 1].node;
        low.set(parent, Math.min(low.get(parent)!, low.get(frame.node)!));
      }
      if (low.get(frame.node) !== index.get(frame.node)) continue;
      const group: string[] = [];
      let member: string;
      do {
        member = stack.pop()!;
        onStack.delete(member);
        group.push(member);
      } while (member !== frame.node);
      if (group.length > 1 || next.get(frame.node)?.has(frame.node))
        cycles.push(group.sort());
    }
  }
  return cycles;
}

function main(): number {
  const here = dirname(fileURLToPath(import.meta.url));
  const uiRoot = process.argv[2] ?? join(here, "..", "ui");
  const edges = readImports(uiRoot);
  console.log("imports between the top folders of ui/:");
  for (const [pair, count] of folderPairs(edges))
    console.log(`  ${count}\t${pair}`);
  const problems: string[] = [];
  for (const [a, b] of twoWayPairs(edges))
    problems.push(`${a} and ${b} import each other`);
  for (const edge of layerViolations(edges))
    problems.push(
      `${edge.from} imports ${edge.to}, which is not in a lower layer`,
    );
  for (const cycle of moduleCycles(edges))
    problems.push(`import circle: ${cycle.join(", ")}`);
  if (problems.length === 0) {
    console.log(
      "every import runs one way, from the top layer down; no import circle",
    );
    return 0;
  }
  for (const problem of problems) console.log(problem);
  return 1;
}

if (
  process.argv[1] &&
  resolve(process.argv[1]) === fileURLToPath(import.meta.url)
)
  process.exitCode = main();
