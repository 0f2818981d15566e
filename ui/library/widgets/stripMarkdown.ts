const MARKDOWN_CHARACTERS = /[#*_`>~]/g;

/** The text without any markdown punctuation (# * _ ` > ~), trimmed. */
export function stripMarkdown(text: string): string {
  return text.replace(MARKDOWN_CHARACTERS, "").trim();
}
