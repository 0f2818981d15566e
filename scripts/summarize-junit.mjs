// Counts the test cases of every JUnit XML file in a folder and prints one closing line.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;
const failures = [];

for (const file of readdirSync(dir).filter((f) => f.endsWith(".xml"))) {
  const xml = readFileSync(join(dir, file), "utf8");
  const cases = xml.match(/<testcase\b[\s\S]*?(?:\/>|<\/testcase>)/g) ?? [];
  for (const c of cases) {
    const name = /name="([^"]*)"/.exec(c)?.[1] ?? "?";
    if (/<(failure|error)\b/.test(c)) {
      failed++;
      failures.push(`${file}: ${name}`);
    } else if (/<skipped\b/.test(c) || /status="(notrun|disabled|skipped)"/.test(c)) {
      skipped++;
    } else {
      passed++;
    }
  }
}

if (failures.length > 0) {
  console.log("\nFailed tests:");
  for (const f of failures) console.log(`  ${f}`);
}
console.log(`\ntests: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
