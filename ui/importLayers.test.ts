// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";
import {
  layerViolations,
  moduleCycles,
  readImports,
  twoWayPairs,
  type ImportEdge,
} from "../scripts/ui-layers";

const here = dirname(fileURLToPath(import.meta.url));

function problems(edges: ImportEdge[]): string[] {
  return [
    ...twoWayPairs(edges).map(([a, b]) => `${a} and ${b} import each other`),
    ...layerViolations(edges).map((e) => `${e.from} imports ${e.to}`),
    ...moduleCycles(edges).map((cycle) => `circle: ${cycle.join(", ")}`),
  ];
}

describe("the pages' imports", () => {
  it("run one way, from the top layer down, with no circle", () => {
    expect(problems(readImports(here))).toEqual([]);
  });
});

describe("the import check", () => {
  let root: string;
  afterEach(() => rmSync(root, { recursive: true, force: true }));

  function tree(files: Record<string, string>): ImportEdge[] {
    root = mkdtempSync(join(tmpdir(), "layers-"));
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(dirname(join(root, path)), { recursive: true });
      writeFileSync(join(root, path), text);
    }
    return readImports(root);
  }

  const base = {
    "startApp.tsx": 'import { Frame } from "./shell/frame/Frame";\n',
    "shell/frame/Frame.tsx":
      'import { list } from "../../library/list";\nimport { start } from "@/recording/start";\n',
    "library/list.ts":
      'import type { Recording } from "../recordings/api/recording";\nexport const list = 1;\n',
    "recording/start.ts":
      'import { save } from "../recordings/api/save";\nexport const start = 1;\n',
    "recordings/api/recording.ts":
      "export interface Recording { id: string }\n",
    "recordings/api/save.ts":
      'import { token } from "../../session/token";\nexport const save = 1;\n',
    "session/token.ts":
      'import { invoke } from "../native/invoke";\nexport const token = 1;\n',
    "native/invoke.ts": "export const invoke = 1;\n",
  };

  it("passes a tree whose imports all go down, through relative and '@/' paths", () => {
    const edges = tree(base);
    expect(edges).toHaveLength(7);
    expect(problems(edges)).toEqual([]);
  });

  it.each([
    [
      "an import up a layer",
      {
        "session/token.ts": 'import { save } from "../recordings/api/save";\n',
      },
      [
        "recordings and session import each other",
        "session/token.ts imports recordings/api/save.ts",
        "circle: recordings/api/save.ts, session/token.ts",
      ],
    ],
    [
      "a feature importing a feature of the layer above",
      { "recording/start.ts": 'import { list } from "../library/list";\n' },
      ["recording/start.ts imports library/list.ts"],
    ],
    [
      "a module mocked by a test, in a folder no layer names",
      {
        "extra/helper.ts": "export const helper = 1;\n",
        "native/invoke.test.ts": 'vi.mock("../extra/helper", () => ({}));\n',
      },
      ["native/invoke.test.ts imports extra/helper.ts"],
    ],
    [
      "a circle inside one folder",
      {
        "session/a.ts": 'import { b } from "./b";\nexport const a = 1;\n',
        "session/b.ts": 'export { a } from "./a";\nexport const b = 1;\n',
      },
      ["circle: session/a.ts, session/b.ts"],
    ],
    [
      "a module importing itself lazily",
      {
        "native/invoke.ts": 'export const again = () => import("./invoke");\n',
      },
      ["circle: native/invoke.ts"],
    ],
  ])("finds %s", (_case, changed, expected) => {
    expect(problems(tree({ ...base, ...changed }))).toEqual(expected);
  });
});
