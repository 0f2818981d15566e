import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { FileText, Paperclip, X } from "lucide-react";
import {
  deleteAttachment,
  fetchAttachments,
} from "../../recordings/api/recordingsApi";
import type { Attachment } from "../../recordings/model/recordingTypes";
import { ConfirmDialog } from "../../common/components/ConfirmDialog";
import { describeError } from "../../session/api/errorText";
import { queryClient, queryKeys } from "../../session/api/queryClient";

export function attachmentDisplayName(attachment: Attachment): string {
  if (attachment.file_name) return attachment.file_name;
  const type = attachment.content_type ?? "";
  if (type.startsWith("image/")) return "Image";
  if (type.includes("pdf")) return "PDF";
  return "File";
}

const isImage = (attachment: Attachment) =>
  (attachment.content_type ?? "").startsWith("image/");

/** The read of a recording's attachments, shared by the section and whoever waits for it. */
export function attachmentsQuery(recordingId: string) {
  return {
    queryKey: [queryKeys.attachments, recordingId],
    queryFn: () => fetchAttachments(recordingId),
  };
}

/** The photos and files of a recording; nothing while there are none. */
export function AttachmentsSection({ recordingId }: { recordingId: string }) {
  const query = useQuery(attachmentsQuery(recordingId));
  const [confirming, setConfirming] = useState<Attachment | null>(null);
  const [shown, setShown] = useState<Attachment | null>(null);
  const [error, setError] = useState<string | null>(null);
  const list = query.data ?? [];
  if (list.length === 0) return null;

  const remove = async (attachment: Attachment) => {
    setConfirming(null);
    try {
      await deleteAttachment(recordingId, attachment.id);
      await queryClient.invalidateQueries({
        queryKey: [queryKeys.attachments, recordingId],
      });
    } catch (failure) {
      setError(describeError(failure, "Could not delete the attachment."));
    }
  };

  return (
    <section
      id="section-attachments"
      className="rounded-2xl border border-[#EEF0F3] bg-white p-4"
    >
      <div className="mb-3 flex items-center gap-2">
        <Paperclip size={18} className="text-[#FF6B6B]" />
        <h3 className="font-semibold text-[#111827]">Attachments</h3>
        <span className="rounded-full bg-[#FDE7E7] px-2 text-[12px] text-[#E0494A]">
          {list.length}
        </span>
      </div>
      {error && <p className="mb-2 text-[13px] text-[#EF4444]">{error}</p>}
      <div className="grid grid-cols-2 gap-3">
        {list.map((attachment) => (
          <div
            key={String(attachment.id)}
            className="relative h-[108px] overflow-hidden rounded-xl border border-[#EEF0F3]"
          >
            <button
              type="button"
              className="flex h-full w-full flex-col items-center justify-center gap-1"
              onClick={() =>
                isImage(attachment)
                  ? setShown(attachment)
                  : window.open(attachment.url, "_blank")
              }
            >
              {isImage(attachment) ? (
                <img
                  src={attachment.url}
                  alt={attachmentDisplayName(attachment)}
                  className="h-full w-full object-cover"
                />
              ) : (
                <>
                  <FileText size={24} className="text-[#6B7280]" />
                  <span className="text-[12px]">
                    {attachmentDisplayName(attachment)}
                  </span>
                </>
              )}
            </button>
            <button
              type="button"
              title="Remove"
              aria-label="Remove"
              className="absolute right-1 top-1 rounded-full bg-white/90 p-0.5"
              onClick={() => setConfirming(attachment)}
            >
              <X size={14} />
            </button>
          </div>
        ))}
      </div>
      {shown && (
        <div
          data-testid="attachment-full"
          className="fixed inset-0 z-dialog flex items-center justify-center bg-black/90"
          onClick={() => setShown(null)}
        >
          <img
            src={shown.url}
            alt={attachmentDisplayName(shown)}
            className="max-h-full max-w-full"
          />
        </div>
      )}
      {confirming && (
        <ConfirmDialog
          title="Remove Attachment"
          message="This attachment will be permanently removed from the recording."
          confirmLabel="Remove"
          onCancel={() => setConfirming(null)}
          onConfirm={() => void remove(confirming)}
        />
      )}
    </section>
  );
}
