import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { resetSettingsStoreForTest } from "../../native/store";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { useLanguageStore } from "./languageStore";
import {
  LANGUAGES,
  LIVE_LANGUAGE_CODES,
  languageLabel,
  liveLanguageCode,
} from "./languages";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  resetSettingsStoreForTest();
  useLanguageStore.setState({
    language: "english",
    userId: null,
    hydrated: false,
  });
});
afterEach(() => shell.restore());

describe("language tables", () => {
  it("lists 98 names, english first then alphabetical, 60 of them with live codes", () => {
    expect(LANGUAGES).toHaveLength(98);
    expect(new Set(LANGUAGES).size).toBe(98);
    expect(LANGUAGES[0]).toBe("english");
    expect([...LANGUAGES.slice(1)]).toEqual([...LANGUAGES.slice(1)].sort());
    expect(Object.keys(LIVE_LANGUAGE_CODES)).toHaveLength(60);
  });

  it.each([
    ["english", "en"],
    ["cantonese", "zh-HK"],
    ["mandarin", "zh"],
    ["amharic", "multi"],
    ["klingon", "multi"],
    ["toString", "multi"],
  ])("liveLanguageCode(%s) = %s", (name, code) => {
    expect(liveLanguageCode(name)).toBe(code);
  });

  it.each([
    ["english", "English"],
    ["brazilian_portuguese", "Brazilian Portuguese"],
  ])("languageLabel(%s) = %s", (name, label) => {
    expect(languageLabel(name)).toBe(label);
  });
});

describe("useLanguageStore", () => {
  it("deletes the legacy key without adopting it", async () => {
    shell.settings.set("preferredLanguage", "french");
    await useLanguageStore.getState().hydrate(7);
    expect(shell.settings.has("preferredLanguage")).toBe(false);
    expect(useLanguageStore.getState()).toMatchObject({
      language: "english",
      userId: "7",
      hydrated: true,
    });
  });

  it("reads the per-user key", async () => {
    shell.settings.set("preferredLanguage:7", "german");
    await useLanguageStore.getState().hydrate("7");
    expect(useLanguageStore.getState().language).toBe("german");
  });

  it("a later hydrate for another user wins", async () => {
    shell.settings.set("preferredLanguage:A", "french");
    shell.settings.set("preferredLanguage:B", "spanish");
    const first = useLanguageStore.getState().hydrate("A");
    const second = useLanguageStore.getState().hydrate("B");
    await Promise.all([first, second]);
    expect(useLanguageStore.getState()).toMatchObject({
      language: "spanish",
      userId: "B",
      hydrated: true,
    });
    // A's result never shows once B's hydrate has begun, even when A finishes last.
    const states: string[] = [];
    const unsubscribe = useLanguageStore.subscribe((s) =>
      states.push(s.language),
    );
    const slowA = useLanguageStore.getState().hydrate("A");
    await useLanguageStore.getState().hydrate("B");
    await slowA;
    unsubscribe();
    expect(states).not.toContain("french");
  });

  it.each([null, undefined, ""])(
    "no user id (%j) hydrates at once to english",
    async (id) => {
      await useLanguageStore.getState().hydrate(id);
      expect(useLanguageStore.getState()).toMatchObject({
        language: "english",
        userId: null,
        hydrated: true,
      });
      expect(shell.callsTo("plugin:store|get")).toHaveLength(0);
    },
  );

  it("a failed read leaves english and marks hydrated", async () => {
    shell.failing.set("store|get", "disk error");
    await useLanguageStore.getState().hydrate("9");
    expect(useLanguageStore.getState()).toMatchObject({
      language: "english",
      hydrated: true,
    });
  });

  it("choosing while signed out changes this window only", async () => {
    await useLanguageStore.getState().setLanguage("italian");
    expect(useLanguageStore.getState().language).toBe("italian");
    expect(shell.callsTo("plugin:store|set")).toHaveLength(0);
  });

  it("choosing while signed in stores it under the user's key; reset forgets the user", async () => {
    await useLanguageStore.getState().hydrate("3");
    await useLanguageStore.getState().setLanguage("hindi");
    expect(shell.settings.get("preferredLanguage:3")).toBe("hindi");
    useLanguageStore.getState().reset();
    expect(useLanguageStore.getState()).toMatchObject({
      language: "english",
      userId: null,
      hydrated: true,
    });
  });
});
