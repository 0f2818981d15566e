import type { ReactNode } from "react";
import { ArrowRight, Check, Copy, Languages, Loader2 } from "lucide-react";

export function Card({
  children,
  testId,
}: {
  children: ReactNode;
  testId?: string;
}) {
  return (
    <section
      data-testid={testId}
      className="rounded-2xl border border-[#EEF0F3] bg-white p-4 shadow-sm"
    >
      {children}
    </section>
  );
}

export function CopyButton({
  label,
  copied,
  onCopy,
}: {
  label: string;
  copied: boolean;
  onCopy: () => void;
}) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      className="rounded-md p-1.5 text-[#9CA3AF] hover:bg-gray-100"
      onClick={onCopy}
    >
      {copied ? <Check size={16} color="#10B981" /> : <Copy size={16} />}
    </button>
  );
}

export interface TranslateProps {
  canTranslate: boolean;
  isTranslating: boolean;
  showingTranslation: boolean;
  onTranslate: () => void;
}

export function TranslateButton({
  canTranslate,
  isTranslating,
  showingTranslation,
  onTranslate,
}: TranslateProps) {
  if (!canTranslate) return null;
  return (
    <button
      type="button"
      title="Translate to English"
      aria-label="Translate to English"
      aria-pressed={showingTranslation}
      disabled={isTranslating}
      className="rounded-md p-1.5 hover:bg-gray-100 disabled:opacity-60"
      onClick={onTranslate}
    >
      {isTranslating ? (
        <Loader2 size={16} className="animate-spin text-[#9CA3AF]" />
      ) : (
        <Languages
          size={16}
          color={showingTranslation ? "#FF6B6B" : "#9CA3AF"}
        />
      )}
    </button>
  );
}

export function Spinner({ size = 16 }: { size?: number }) {
  return <Loader2 size={size} className="animate-spin text-[#FF6B6B]" />;
}

export function MoreLink({
  label,
  onPress,
}: {
  label: string;
  onPress: () => void;
}) {
  return (
    <button
      type="button"
      className="mt-2 inline-flex items-center text-[13px] font-medium text-[#FF6B6B] hover:underline"
      onClick={onPress}
    >
      {`${label} `}
      <ArrowRight size={14} />
    </button>
  );
}
