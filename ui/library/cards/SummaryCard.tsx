import { useState } from "react";
import { FileText } from "lucide-react";
import { PlainMarkdownText } from "../widgets/PlainMarkdownText";
import { stripMarkdown } from "../widgets/stripMarkdown";
import {
  Card,
  CopyButton,
  MoreLink,
  Spinner,
  TranslateButton,
  type TranslateProps,
} from "./CardParts";
import { Sheet } from "./Sheet";
import { previewText } from "./speakerRuns";
import { copyText, useCopiedTick } from "./useCopiedTick";

export interface SummaryCardProps extends TranslateProps {
  isSummarizing: boolean;
  summary: string | null;
  onRegenerate?: () => void;
  canRegenerate: boolean;
}

export function SummaryCard(props: SummaryCardProps) {
  const { summary } = props;
  const [copied, markCopied] = useCopiedTick(2000);
  const [sheetOpen, setSheetOpen] = useState(false);
  const copy = () =>
    void copyText(stripMarkdown(summary ?? ""), markCopied).catch(
      (error: unknown) => console.error("[SummaryCard] copy failed:", error),
    );
  const actions = (
    <>
      {summary && (
        <CopyButton label="Copy summary" copied={copied} onCopy={copy} />
      )}
      <TranslateButton {...props} />
    </>
  );
  return (
    <Card testId="summary-card">
      <div className="mb-2 flex items-center gap-2">
        <FileText size={18} className="text-[#FF6B6B]" />
        <h3 className="flex-1 font-semibold text-[#111827]">Summary</h3>
        {props.isSummarizing && <Spinner />}
        {actions}
      </div>
      {summary ? (
        <>
          <p
            data-testid="summary-preview"
            className="line-clamp-4 text-[14px] text-[#374151]"
          >
            {previewText(stripMarkdown(summary))}
          </p>
          <MoreLink
            label="View Full Summary"
            onPress={() => setSheetOpen(true)}
          />
        </>
      ) : props.isSummarizing ? (
        <p className="flex items-center gap-2 text-[14px] text-[#6B7280]">
          <Spinner /> Generating summary...
        </p>
      ) : (
        <>
          <p className="text-[14px] text-[#6B7280]">
            No summary generated for this recording
          </p>
          {props.canRegenerate && props.onRegenerate && (
            <button
              type="button"
              className="mt-3 flex items-center gap-2 rounded-xl bg-[#FF6B6B] px-4 py-2 text-[14px] font-medium text-white"
              onClick={props.onRegenerate}
            >
              Regenerate Summary
            </button>
          )}
        </>
      )}
      {sheetOpen && summary && (
        <Sheet
          title="Summary"
          actions={actions}
          onClose={() => setSheetOpen(false)}
        >
          <PlainMarkdownText text={summary} className="text-[14px]" />
        </Sheet>
      )}
    </Card>
  );
}
