import { describe, expect, it } from "vitest";
import {
  contactUsRoute,
  normalizeSiteUrl,
  openContactUs,
  siteContactUrl,
  siteLoginUrl,
} from "./siteLinks";

describe("contactUsRoute", () => {
  it.each([
    [undefined, undefined, "/contact-us"],
    ["", "", "/contact-us"],
    [
      undefined,
      "Need more space & help",
      "/contact-us?message=Need+more+space+%26+help",
    ],
    [
      "inquiry",
      "Hi there",
      "/contact-us?feedbackType=inquiry&message=Hi+there",
    ],
    ["bug", "", "/contact-us?feedbackType=bug"],
  ])("(%s, %s) → %s", (type, message, expected) => {
    expect(contactUsRoute(type, message)).toBe(expected);
  });

  it("openContactUs moves the window's hash route", () => {
    openContactUs("inquiry", "Hello");
    expect(window.location.hash).toBe(
      "#/contact-us?feedbackType=inquiry&message=Hello",
    );
  });
});

describe("site addresses", () => {
  it.each([
    "https://site.example",
    "  https://site.example  ",
    "https://site.example/",
    " https://site.example/ ",
  ])("%j gives the same links", (raw) => {
    const origin = normalizeSiteUrl(raw);
    expect(origin).toBe("https://site.example");
    expect(siteContactUrl(origin)).toBe("https://site.example/contact");
    expect(siteLoginUrl("a b/c+d", origin)).toBe(
      "https://site.example/login?token=a%20b%2Fc%2Bd",
    );
  });
});
