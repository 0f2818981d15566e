import { describe, expect, it } from "vitest";
import {
  audioMimeType,
  isPathInside,
  parentFolder,
  shortFolderPath,
} from "./pathText";

describe("shortFolderPath", () => {
  it.each([
    ["/Users/ana/Downloads/TavroNotes/u1/r1", "Downloads/TavroNotes/…/r1"],
    ["/Users/ana/Downloads/TavroNotes/u1", "Downloads/TavroNotes/u1"],
    ["/Users/ana/Downloads/TavroNotes", "Downloads/TavroNotes"],
    ["/Users/ana/Music/other", "/Users/ana/Music/other"],
    [
      "C:\\Users\\ana\\Downloads\\TavroNotes\\u1\\r1\\x",
      "Downloads\\TavroNotes\\…\\x",
    ],
  ])("%s gives %s", (path, expected) => {
    expect(shortFolderPath(path)).toBe(expected);
  });
});

describe("parentFolder", () => {
  it.each([
    ["/a/b.wav", "/a"],
    ["b.wav", null],
    ["/b.wav", null],
    ["", null],
    ["C:\\x\\y.wav", "C:\\x"],
  ])("%s gives %s", (path, expected) => {
    expect(parentFolder(path)).toBe(expected);
  });
});

describe("audioMimeType", () => {
  it.each([
    ["x.MP3", "audio/mpeg"],
    ["a/b.m4a", "audio/mp4"],
    ["x.wav", "audio/wav"],
    ["x.flac", "audio/wav"],
    ["noext", "audio/wav"],
  ])("%s is %s", (path, type) => {
    expect(audioMimeType(path)).toBe(type);
  });
});

describe("isPathInside", () => {
  const root = "/home/u/Downloads/TavroNotes/1";
  it.each([
    [`${root}/r1/recording.wav`, true],
    [`${root}/r1/../../2/r9/recording.wav`, false],
    [`${root}/./r1/recording.wav`, false],
    ["/home/u/Downloads/TavroNotes/12/r1/recording.wav", false],
    ["/home/u/Downloads/TavroNotes/2/r1/recording.wav", false],
    [root, false],
    ["/etc/passwd", false],
    ["relative/recording.wav", false],
    [`${root}//r1/recording.wav`, false],
  ])("%s inside the user's folder: %s", (path, inside) => {
    expect(isPathInside(path, root)).toBe(inside);
  });
});
