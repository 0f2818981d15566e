import { useEffect, useRef, useState } from "react";
import { ChevronRight, Copy, X } from "lucide-react";
import { describeError } from "../../session/api/errorText";
import { useAuthStore } from "../../session/auth/authStore";
import {
  agentChat,
  createVectorDb,
  type ChatMessage as ChatEntry,
} from "../../recordings/api/agentApi";
import type { TranscriptSegment } from "../../recordings/model/transcript";
import { AssistantMarkdown } from "./AssistantMarkdown";
import { TavroFace } from "./TavroFace";

function Badge() {
  return (
    <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-full bg-[#FFF1F2]">
      <TavroFace size={40} />
    </span>
  );
}

function UserAvatar() {
  const picture = useAuthStore((s) => s.user?.profile_pic_url);
  const name = useAuthStore((s) => s.user?.name);
  if (picture)
    return (
      <img
        src={picture}
        alt=""
        className="h-[30px] w-[30px] shrink-0 rounded-full object-cover"
      />
    );
  return (
    <span className="flex h-[30px] w-[30px] shrink-0 items-center justify-center rounded-full bg-[#FF6B6B] text-[13px] font-bold text-white">
      {(name?.charAt(0) || "U").toUpperCase()}
    </span>
  );
}

function AssistantAvatar() {
  return (
    <span className="flex h-[30px] w-[30px] shrink-0 items-center justify-center rounded-full border border-[#E0E0E0] bg-white">
      <TavroFace size={28} />
    </span>
  );
}

/** One message of the conversation. */
export function ChatMessage({ message }: { message: ChatEntry }) {
  if (message.role === "user")
    return (
      <div data-role="user" className="flex justify-end gap-2">
        <div
          className="max-w-[85%] whitespace-pre-wrap rounded-2xl rounded-br-[4px] bg-[#FF6B6B] px-3 py-2 text-[14px] leading-5 text-white"
          style={{ boxShadow: "0 2px 4px rgba(255,107,107,0.2)" }}
        >
          {message.content}
        </div>
        <UserAvatar />
      </div>
    );
  return (
    <div data-role="assistant" className="flex gap-2">
      <AssistantAvatar />
      <div className="flex max-w-[85%] flex-col items-start">
        <div className="rounded-2xl rounded-bl-[4px] border border-[#E0E0E0] bg-white px-3 py-2">
          <AssistantMarkdown text={message.content} />
        </div>
        <button
          type="button"
          onClick={() =>
            void navigator.clipboard
              ?.writeText(message.content)
              .catch((error: unknown) =>
                console.warn("[ask-tavro] copy failed:", error),
              )
          }
          className="mt-1 flex items-center gap-1 text-[12px] text-[#666666] hover:text-[#111827]"
        >
          <Copy size={14} />
          Copy
        </button>
      </div>
    </div>
  );
}

export function AskTavroPanel({
  recordingTitle,
  segments,
  defaultOpen = false,
}: {
  recordingTitle: string;
  segments: readonly TranscriptSegment[];
  defaultOpen?: boolean;
}) {
  const [open, setOpen] = useState(defaultOpen);
  const [messages, setMessages] = useState<ChatEntry[]>([]);
  const [input, setInput] = useState("");
  const [sending, setSending] = useState(false);
  const [indexing, setIndexing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [collection, setCollection] = useState<string | null>(null);
  const list = useRef<HTMLDivElement>(null);

  // Screens derive their segments anew on every render: indexing follows the transcript's text,
  // not the array, or each re-render would start it over and it might never finish.
  const transcriptText = segments.map((s) => s.text).join("\n");
  const latestSegments = useRef(segments);
  latestSegments.current = segments;

  useEffect(() => {
    if (!open || collection !== null || transcriptText === "") return;
    let current = true;
    setIndexing(true);
    // The indexing ends together with its answer: setting the collection re-runs this effect,
    // whose clean-up would otherwise come before a `finally` could clear the flag.
    createVectorDb(recordingTitle, latestSegments.current)
      .then((name) => {
        if (!current) return;
        setCollection(name);
        setIndexing(false);
      })
      .catch((failure: unknown) => {
        if (!current) return;
        console.error("[ask-tavro] indexing failed:", failure);
        setError(describeError(failure, "Could not index this transcript."));
        setIndexing(false);
      });
    return () => {
      current = false;
    };
  }, [open, collection, recordingTitle, transcriptText]);

  useEffect(() => {
    const node = list.current;
    if (node && typeof node.scrollTo === "function")
      node.scrollTo({ top: node.scrollHeight, behavior: "smooth" });
  }, [messages, sending]);

  const ask = async () => {
    const question = input.trim();
    if (!question || sending) return;
    const history = messages;
    setMessages([...history, { role: "user", content: question }]);
    setInput("");
    setSending(true);
    setError(null);
    try {
      const answer = await agentChat({
        query: question,
        ...(collection ? { collectionName: collection } : {}),
        history,
      });
      setMessages([
        ...history,
        { role: "user", content: question },
        { role: "assistant", content: answer },
      ]);
    } catch (failure) {
      setError(describeError(failure, "Could not get an answer."));
      setMessages(history);
      setInput(question);
    } finally {
      setSending(false);
    }
  };

  if (!open)
    return (
      <button
        type="button"
        onClick={() => setOpen(true)}
        className="flex w-full items-center gap-3 rounded-2xl border border-[#E5E7EB] bg-white p-4 text-left"
      >
        <Badge />
        <span className="flex-1">
          <span className="block text-[17px] font-semibold text-[#111827]">
            Ask Tavro
          </span>
          <span className="block text-[12px] text-[#6B7280]">
            Ask questions about this recording
          </span>
        </span>
        <ChevronRight size={20} color="#9CA3AF" />
      </button>
    );

  return (
    <section
      id="section-ask-tavro"
      className="rounded-2xl border border-[#E5E7EB] bg-white p-4"
    >
      <div className="flex items-center gap-3">
        <Badge />
        <span className="flex-1">
          <span className="block text-[17px] font-semibold text-[#111827]">
            Ask Tavro
          </span>
          <span className="block text-[12px] text-[#6B7280]">
            Ask questions about this recording
          </span>
        </span>
        <button
          type="button"
          aria-label="Close Ask Tavro"
          onClick={() => setOpen(false)}
          className="text-[#6B7280] hover:text-[#111827]"
        >
          <X size={18} />
        </button>
      </div>
      <div className="mt-3 rounded-xl border border-[#F3F4F6]">
        <div
          ref={list}
          data-testid="ask-tavro-messages"
          className="flex max-h-[320px] flex-col gap-3 overflow-y-auto p-4 text-[14px]"
        >
          {indexing && (
            <p className="text-[12px] text-[#6B7280]">
              Reading the transcript…
            </p>
          )}
          {!indexing && messages.length === 0 && (
            <p className="text-[#9CA3AF]">
              Ask anything about this recording — what was decided, who owns
              what, or for a recap.
            </p>
          )}
          {messages.map((message, index) => (
            <ChatMessage key={index} message={message} />
          ))}
          {sending && (
            <div className="flex gap-2" data-testid="ask-tavro-waiting">
              <AssistantAvatar />
              <div className="rounded-2xl rounded-bl-[4px] border border-[#E0E0E0] bg-white px-3 py-2">
                <span
                  className="block h-[14px] w-[14px] animate-spin rounded-full border-2 border-[#FF6B6B] border-t-transparent"
                  style={{ animationDuration: "1s" }}
                />
              </div>
            </div>
          )}
        </div>
        {error && (
          <p className="px-4 pb-2 text-[12px] text-[#EF4444]">{error}</p>
        )}
        <div className="flex gap-2 border-t border-[#F3F4F6] p-3">
          <input
            value={input}
            placeholder="Ask a question…"
            onChange={(e) => setInput(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                if (!e.shiftKey) void ask();
              }
            }}
            className="flex-1 rounded-lg border border-[#E5E7EB] bg-[#F9FAFB] px-3 py-2 text-[#111827] outline-none"
          />
          <button
            type="button"
            disabled={sending || !input.trim()}
            onClick={() => void ask()}
            className="rounded-lg bg-[#FF6B6B] px-4 font-medium text-white hover:bg-[#E85D4F] disabled:opacity-50"
          >
            Send
          </button>
        </div>
      </div>
    </section>
  );
}
