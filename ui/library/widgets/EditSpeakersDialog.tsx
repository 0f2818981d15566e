import { useState } from "react";
import { changedSpeakerMapping } from "../recordings/speakers";

export type SpeakerMapping = Record<string, string>;

export interface EditSpeakersDialogProps {
  speakers: readonly string[];
  saving: boolean;
  onCancel: () => void;
  onSave: (mapping: SpeakerMapping) => void;
  error?: string | null;
}

/** Renames speaker labels; only labels whose new name differs are sent. */
export function EditSpeakersDialog({
  speakers,
  saving,
  onCancel,
  onSave,
  error,
}: EditSpeakersDialogProps) {
  const [inputs, setInputs] = useState<Record<string, string>>(() =>
    Object.fromEntries(speakers.map((label) => [label, label])),
  );
  const mapping = changedSpeakerMapping(speakers, inputs);
  const changed = Object.keys(mapping).length > 0;
  return (
    <div className="fixed inset-0 z-dialog flex items-center justify-center bg-black/50">
      <div
        role="dialog"
        aria-label="Edit Speakers"
        className="flex w-[400px] max-w-[90vw] flex-col gap-4 rounded-xl bg-white p-5 shadow-xl"
      >
        <h2 className="text-[17px] font-semibold text-[#111827]">
          Edit Speakers
        </h2>
        {speakers.length === 0 ? (
          <p className="text-[14px] text-[#6B7280]">
            This transcript has no speaker labels.
          </p>
        ) : (
          <div className="flex max-h-[50vh] flex-col gap-3 overflow-y-auto">
            {speakers.map((label) => (
              <label key={label} className="flex items-center gap-3">
                <span className="w-28 truncate text-[13px] text-[#6B7280]">
                  {label}
                </span>
                <input
                  aria-label={`New name for ${label}`}
                  className="flex-1 rounded-md border border-[#E5E7EB] px-2 py-1.5 text-[14px]"
                  value={inputs[label] ?? ""}
                  onChange={(event) =>
                    setInputs({ ...inputs, [label]: event.target.value })
                  }
                />
              </label>
            ))}
          </div>
        )}
        {error && <p className="text-[13px] text-[#EF4444]">{error}</p>}
        <div className="flex justify-end gap-2">
          <button
            type="button"
            className="rounded-md px-4 py-2 text-[14px] text-[#6B7280] hover:bg-gray-100"
            onClick={onCancel}
          >
            Cancel
          </button>
          <button
            type="button"
            disabled={saving || !changed}
            className="rounded-md bg-[#FF6B6B] px-4 py-2 text-[14px] font-medium text-white disabled:opacity-50"
            onClick={() => onSave(mapping)}
          >
            {saving ? "Saving…" : "Save"}
          </button>
        </div>
      </div>
    </div>
  );
}
