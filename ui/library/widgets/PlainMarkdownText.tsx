import type { ReactNode } from "react";

export { stripMarkdown } from "./stripMarkdown";

const BOLD_SPAN = /\*\*([^*]+)\*\*/g;

function withBold(text: string): ReactNode[] {
  const parts: ReactNode[] = [];
  let last = 0;
  for (const match of text.matchAll(BOLD_SPAN)) {
    const at = match.index ?? 0;
    if (at > last) parts.push(text.slice(last, at));
    parts.push(<strong key={at}>{match[1]}</strong>);
    last = at + match[0].length;
  }
  if (last < text.length) parts.push(text.slice(last));
  return parts;
}

function lineElement(line: string, key: number): ReactNode {
  if (line.startsWith("### "))
    return (
      <p key={key} className="font-bold text-[#111827]">
        {withBold(line.slice(4))}
      </p>
    );
  const heading = /^#{1,2} +/.exec(line);
  if (heading && (line.startsWith("## ") || line.startsWith("# ")))
    return (
      <p
        key={key}
        className="font-bold uppercase tracking-widest text-[#FF6B6B]"
      >
        {withBold(line.slice(heading[0].length))}
      </p>
    );
  const bullet = /^[-*]\s+/.exec(line);
  if (bullet)
    return (
      <p key={key} className="ml-3">
        {"• "}
        {withBold(line.slice(bullet[0].length))}
      </p>
    );
  return <p key={key}>{withBold(line)}</p>;
}

/** Line-based markdown: headings, bullets and bold spans; everything else as written. */
export function PlainMarkdownText({
  text,
  className,
}: {
  text: string;
  className?: string;
}) {
  const lines = text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
  return (
    <div className={`flex flex-col gap-1.5 ${className ?? ""}`}>
      {lines.map(lineElement)}
    </div>
  );
}
