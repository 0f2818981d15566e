// The transcription languages offered to the user: the name goes to the service, the live code
// (or "multi") to the live-transcription socket.

export const LANGUAGE_DEFAULT = "english";

/** Every language name with its live code, or null where the live stream has none. */
const LANGUAGE_TABLE: readonly (readonly [string, string | null])[] = [
  ["english", "en"],
  ["afrikaans", "af"],
  ["albanian", null],
  ["amharic", null],
  ["arabic", "ar"],
  ["armenian", "hy"],
  ["assamese", "as"],
  ["azerbaijani", null],
  ["bashkir", null],
  ["basque", null],
  ["belarusian", "be"],
  ["bengali", "bn"],
  ["bosnian", "bs"],
  ["breton", null],
  ["bulgarian", "bg"],
  ["burmese", null],
  ["cantonese", "zh-HK"],
  ["catalan", "ca"],
  ["croatian", "hr"],
  ["czech", "cs"],
  ["danish", "da"],
  ["dutch", "nl"],
  ["estonian", "et"],
  ["faroese", null],
  ["finnish", "fi"],
  ["french", "fr"],
  ["galician", null],
  ["georgian", "ka"],
  ["german", "de"],
  ["greek", "el"],
  ["gujarati", "gu"],
  ["hausa", null],
  ["hawaiian", null],
  ["hebrew", "he"],
  ["hindi", "hi"],
  ["hungarian", "hu"],
  ["icelandic", null],
  ["indonesian", "id"],
  ["italian", "it"],
  ["japanese", "ja"],
  ["javanese", null],
  ["kannada", "kn"],
  ["kazakh", "kk"],
  ["khmer", null],
  ["korean", "ko"],
  ["lao", null],
  ["latin", null],
  ["latvian", "lv"],
  ["lingala", null],
  ["lithuanian", "lt"],
  ["luxembourgish", null],
  ["macedonian", "mk"],
  ["malagasy", null],
  ["malay", "ms"],
  ["malayalam", null],
  ["maltese", null],
  ["mandarin", "zh"],
  ["maori", null],
  ["marathi", "mr"],
  ["mongolian", "mn"],
  ["nepali", "ne"],
  ["norwegian", "no"],
  ["occitan", null],
  ["pashto", "ps"],
  ["persian", "fa"],
  ["polish", "pl"],
  ["portuguese", "pt"],
  ["punjabi", "pa"],
  ["romanian", "ro"],
  ["russian", "ru"],
  ["sanskrit", null],
  ["serbian", "sr"],
  ["shona", null],
  ["sindhi", null],
  ["sinhala", null],
  ["slovak", "sk"],
  ["slovenian", "sl"],
  ["somali", null],
  ["spanish", "es"],
  ["sundanese", null],
  ["swahili", null],
  ["swedish", "sv"],
  ["tagalog", "tl"],
  ["tajik", null],
  ["tamil", "ta"],
  ["tatar", null],
  ["telugu", "te"],
  ["thai", "th"],
  ["tibetan", null],
  ["turkish", "tr"],
  ["turkmen", null],
  ["ukrainian", "uk"],
  ["urdu", "ur"],
  ["uzbek", null],
  ["vietnamese", "vi"],
  ["welsh", null],
  ["yiddish", null],
  ["yoruba", null],
];

/** The 98 language names in the picker's order ("english" first, then alphabetical). */
export const LANGUAGES: readonly string[] = LANGUAGE_TABLE.map(
  ([name]) => name,
);

/** Live code of each name that has one (60 names). */
export const LIVE_LANGUAGE_CODES: Readonly<Record<string, string>> =
  Object.freeze(
    Object.fromEntries(
      LANGUAGE_TABLE.filter(([, code]) => code !== null) as [string, string][],
    ),
  );

/** The code for the live socket's "language" parameter; "multi" when the name has none. */
export function liveLanguageCode(name: string): string {
  return Object.prototype.hasOwnProperty.call(LIVE_LANGUAGE_CODES, name)
    ? LIVE_LANGUAGE_CODES[name]
    : "multi";
}

/** "english" → "English"; parts split at "_" are capitalised and joined with a blank. */
export function languageLabel(name: string): string {
  return name
    .split("_")
    .map((part) => (part ? part[0].toUpperCase() + part.slice(1) : part))
    .join(" ");
}
