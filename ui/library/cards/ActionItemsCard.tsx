import { useState } from "react";
import { RefreshCw, SquareCheckBig } from "lucide-react";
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
import { copyText, useCopiedTick } from "./useCopiedTick";

export interface ActionItemsCardProps extends TranslateProps {
  isGenerating: boolean;
  actionItems: readonly string[];
  canRegenerate: boolean;
  onRegenerate?: () => void;
  noneFound: boolean;
}

/** The items numbered "1. ", "2. " ..., each without markdown, one per line. */
export function actionItemsCopyText(items: readonly string[]): string {
  return items
    .map((item, index) => `${index + 1}. ${stripMarkdown(item)}`)
    .join("\n");
}

export function ActionItemsCard(props: ActionItemsCardProps) {
  const { actionItems } = props;
  const hasItems = actionItems.length > 0;
  const [copied, markCopied] = useCopiedTick(2000);
  const [sheetOpen, setSheetOpen] = useState(false);
  const copy = () =>
    void copyText(actionItemsCopyText(actionItems), markCopied).catch(
      (error: unknown) =>
        console.error("[ActionItemsCard] copy failed:", error),
    );
  const actions = (
    <>
      {hasItems && (
        <CopyButton label="Copy action items" copied={copied} onCopy={copy} />
      )}
      <TranslateButton {...props} />
    </>
  );
  return (
    <Card testId="actions-card">
      <div className="mb-2 flex items-center gap-2">
        <SquareCheckBig size={18} className="text-[#FF6B6B]" />
        <h3 className="flex-1 font-semibold text-[#111827]">Action Items</h3>
        {props.isGenerating && hasItems && <Spinner />}
        {actions}
      </div>
      {hasItems ? (
        <>
          <p
            data-testid="action-items-preview"
            className="line-clamp-4 text-[14px] text-[#374151]"
          >
            {stripMarkdown(actionItems[0]!)}
          </p>
          <MoreLink
            label="View all Action Items"
            onPress={() => setSheetOpen(true)}
          />
        </>
      ) : props.isGenerating ? (
        <p className="flex items-center gap-2 text-[14px] text-[#6B7280]">
          <Spinner /> Generating action items...
        </p>
      ) : (
        <>
          <p className="text-[14px] text-[#6B7280]">
            {props.noneFound
              ? "No action items were found in this recording."
              : "Action items have not been generated for this recording"}
          </p>
          {props.canRegenerate && props.onRegenerate && (
            <button
              type="button"
              className="mt-3 flex items-center gap-2 rounded-xl bg-[#FF6B6B] px-4 py-2 text-[14px] font-medium text-white"
              onClick={props.onRegenerate}
            >
              <RefreshCw size={14} /> Regenerate Action Items
            </button>
          )}
        </>
      )}
      {sheetOpen && hasItems && (
        <Sheet
          title="Action Items"
          actions={actions}
          onClose={() => setSheetOpen(false)}
        >
          <ul className="flex flex-col gap-2">
            {actionItems.map((item, index) => (
              <li key={index} className="flex gap-2 text-[14px]">
                <SquareCheckBig size={16} className="mt-0.5 text-[#FF6B6B]" />
                <PlainMarkdownText text={item} />
              </li>
            ))}
          </ul>
        </Sheet>
      )}
    </Card>
  );
}
