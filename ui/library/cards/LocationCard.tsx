import { useState } from "react";
import { Check, Copy, FolderOpen, HardDrive } from "lucide-react";
import { revealFolder } from "../../recordings/local/localFolder";
import { shortFolderPath } from "../../recordings/local/pathText";
import { useCopiedTick } from "./useCopiedTick";

export interface LocationCardProps {
  title: string;
  path: string;
  revealPath?: string;
  createIfMissing?: boolean;
  tone?: "neutral" | "app";
}

const TONES = {
  neutral: {
    box: "border-[#EEF0F3] bg-[#F8F9FB]",
    title: "text-[#111827]",
    path: "text-[#6B7280]",
    copy: "border-[#E5E7EB] bg-white text-[#111827]",
    open: "bg-[#111827] text-white",
  },
  app: {
    box: "border-app-border bg-app-bg",
    title: "text-app-text",
    path: "text-app-text-secondary",
    copy: "border-app-border bg-app-card text-app-text",
    open: "bg-app-text text-app-card",
  },
} as const;

/** A folder on this computer with buttons to copy its path and open it. */
export function LocationCard({
  title,
  path,
  revealPath,
  createIfMissing,
  tone = "neutral",
}: LocationCardProps) {
  const colours = TONES[tone];
  const [copied, markCopied] = useCopiedTick(1500);
  const [error, setError] = useState<string | null>(null);

  const copy = async () => {
    setError(null);
    try {
      await navigator.clipboard.writeText(path);
      markCopied();
    } catch (failure) {
      console.error("[LocationCard] copy failed:", failure);
      setError("Could not copy the path. Select it and copy manually.");
    }
  };
  const open = async () => {
    setError(null);
    try {
      await revealFolder(revealPath ?? path, { createIfMissing });
    } catch (failure) {
      console.error("[LocationCard] reveal failed:", failure);
      setError(
        "Could not open the folder. Copy the path and open it yourself.",
      );
    }
  };

  return (
    <div className={`rounded-xl border p-3 ${colours.box}`}>
      <div className="flex items-center gap-3">
        <span className="flex h-9 w-9 items-center justify-center rounded-lg bg-[#FFF0F0]">
          <HardDrive size={18} color="#FF6B6B" />
        </span>
        <div className="min-w-0 flex-1">
          <p className={`text-[14px] font-semibold ${colours.title}`}>
            {title}
          </p>
          <p
            title={path}
            className={`select-text truncate font-mono text-[12px] ${colours.path}`}
          >
            {shortFolderPath(path)}
          </p>
        </div>
        <button
          type="button"
          className={`flex items-center gap-1 rounded-md border px-2 py-1 text-[12px] ${colours.copy}`}
          onClick={() => void copy()}
        >
          {copied ? <Check size={14} /> : <Copy size={14} />}
          {copied ? "Copied" : "Copy"}
        </button>
        <button
          type="button"
          className={`flex items-center gap-1 rounded-md px-2 py-1 text-[12px] ${colours.open}`}
          onClick={() => void open()}
        >
          <FolderOpen size={14} />
          Open folder
        </button>
      </div>
      {error && <p className="mt-2 text-[12px] text-[#EF4444]">{error}</p>}
    </div>
  );
}
