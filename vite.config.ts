import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const uiRoot = fileURLToPath(new URL("./ui", import.meta.url));

export default defineConfig({
  root: uiRoot,
  base: "/",
  plugins: [react()],
  envPrefix: ["VITE_", "TN_"],
  resolve: {
    alias: { "@": uiRoot },
  },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: fileURLToPath(new URL("./dist", import.meta.url)),
    emptyOutDir: true,
    target: "safari15",
    sourcemap: false,
  },
  test: {
    root: fileURLToPath(new URL(".", import.meta.url)),
    include: ["ui/**/*.test.{ts,tsx}", "tests/service/**/*.test.ts"],
    environment: "jsdom",
    setupFiles: ["ui/test-setup.ts"],
    // Screen tests draw real components in jsdom; leave room for slow, busy CI machines.
    testTimeout: 20000,
  },
});
