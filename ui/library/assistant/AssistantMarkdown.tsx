import type { AnchorHTMLAttributes, MouseEvent } from "react";
import Markdown, { defaultUrlTransform, type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { openUrl } from "../../native/opener";

const TEXT = { fontSize: 14, lineHeight: "22px", color: "#1A1A1A" } as const;
const MONO = "ui-monospace, SFMono-Regular, Menlo, monospace";
const CELL_BORDER = "1px solid #E5E7EB";

/** Links leave the page only through the shell's opener, which applies its own scheme rules. */
function AssistantLink({
  href,
  children,
}: AnchorHTMLAttributes<HTMLAnchorElement>) {
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    if (!href) return;
    void openUrl(href).catch((error: unknown) =>
      console.warn("[ask-tavro] could not open a link:", error),
    );
  };
  return (
    <a
      href={href || undefined}
      target="_blank"
      rel="noreferrer noopener"
      onClick={open}
      style={{ color: "#2563EB", textDecoration: "underline" }}
    >
      {children}
    </a>
  );
}

export const AssistantMarkdownComponents: Components = {
  h1: ({ children }) => (
    <p
      style={{
        fontSize: 20,
        fontWeight: 800,
        color: "#FF6B6B",
        margin: "12px 0 6px",
      }}
    >
      {children}
    </p>
  ),
  h2: ({ children }) => (
    <p
      style={{
        fontSize: 17,
        fontWeight: 700,
        color: "#FF6B6B",
        margin: "10px 0 4px",
      }}
    >
      {children}
    </p>
  ),
  h3: ({ children }) => (
    <p
      style={{
        fontSize: 15,
        fontWeight: 700,
        color: "#111827",
        margin: "8px 0 4px",
      }}
    >
      {children}
    </p>
  ),
  p: ({ children }) => <p style={{ margin: "0 0 6px" }}>{children}</p>,
  strong: ({ children }) => (
    <strong style={{ fontWeight: 700, color: "#1A1A1A" }}>{children}</strong>
  ),
  em: ({ children }) => <em style={{ fontStyle: "italic" }}>{children}</em>,
  a: ({ href, children }) => (
    <AssistantLink href={href}>{children}</AssistantLink>
  ),
  code: ({ children }) => (
    <code
      style={{
        borderRadius: 4,
        padding: "0 4px",
        background: "#F3F4F6",
        fontFamily: MONO,
        fontSize: 13,
        color: "#D14",
      }}
    >
      {children}
    </code>
  ),
  pre: ({ children }) => (
    <pre
      style={{
        margin: "6px 0",
        overflowX: "auto",
        borderRadius: 8,
        padding: 10,
        background: "#F3F4F6",
        fontFamily: MONO,
        fontSize: 13,
        color: "#374151",
      }}
    >
      {children}
    </pre>
  ),
  blockquote: ({ children }) => (
    <blockquote
      style={{
        display: "block",
        margin: "6px 0",
        borderLeft: "3px solid #FF6B6B",
        paddingLeft: 10,
        color: "#666666",
      }}
    >
      {children}
    </blockquote>
  ),
  ul: ({ children }) => (
    <ul style={{ margin: "0 0 6px", paddingLeft: 20, listStyleType: "disc" }}>
      {children}
    </ul>
  ),
  ol: ({ children }) => (
    <ol
      style={{ margin: "0 0 6px", paddingLeft: 20, listStyleType: "decimal" }}
    >
      {children}
    </ol>
  ),
  li: ({ children }) => <li style={{ marginBottom: 2 }}>{children}</li>,
  hr: () => (
    <hr style={{ border: "none", borderTop: CELL_BORDER, margin: "10px 0" }} />
  ),
  table: ({ children }) => (
    <div style={{ overflowX: "auto", margin: "6px 0" }}>
      <table style={{ borderCollapse: "collapse", width: "100%" }}>
        {children}
      </table>
    </div>
  ),
  th: ({ children }) => (
    <th
      style={{
        border: CELL_BORDER,
        padding: "4px 8px",
        textAlign: "left",
        fontWeight: 700,
      }}
    >
      {children}
    </th>
  ),
  td: ({ children }) => (
    <td style={{ border: CELL_BORDER, padding: "4px 8px" }}>{children}</td>
  ),
};

/** Markdown of an answer: GitHub extensions, the program's styles, raw HTML shown as text. */
export function AssistantMarkdown({ text }: { text: string }) {
  return (
    <div style={TEXT}>
      <Markdown
        remarkPlugins={[remarkGfm]}
        components={AssistantMarkdownComponents}
        skipHtml={false}
        urlTransform={defaultUrlTransform}
      >
        {text}
      </Markdown>
    </div>
  );
}
