import { useState, type ReactNode } from "react";
import { ChevronDown } from "lucide-react";
import { PageHeader } from "../../common/components/PageHeader";

interface FaqEntry {
  question: string;
  answer: ReactNode;
}

export const FAQ_ENTRIES: readonly FaqEntry[] = [
  {
    question: "Does it work without internet?",
    answer: (
      <p>
        Yes. Recording <b>never needs a connection</b>: when the live transcript
        cannot reach the service, TavroNotes <b>transcribes on your computer</b>{" "}
        and keeps the recording safe. Recordings saved offline{" "}
        <b>sync by themselves</b> once you are back online.
      </p>
    ),
  },
  {
    question: "Does everyone in the meeting need the app?",
    answer: (
      <p>
        No. TavroNotes records{" "}
        <b>your microphone and everything your computer plays</b>, so the other
        participants of a call are captured without installing anything.
      </p>
    ),
  },
  {
    question: "Who owns the recordings?",
    answer: (
      <p>
        <b>You do.</b> Recordings stay on your device or in the storage you
        choose — <b>your Google Drive, your OneDrive</b> or your organization's
        storage.
      </p>
    ),
  },
  {
    question: "How does language support work?",
    answer: (
      <>
        <p>
          Choose your <b>transcription language</b> on the Home screen before
          you record; the live transcript follows it.
        </p>
        <p>
          Transcription on your computer, used when the live service is
          unavailable, supports <b>English</b>.
        </p>
      </>
    ),
  },
  {
    question: "Can we use it without AI?",
    answer: (
      <p>
        Yes. Summaries, action items and the assistant are{" "}
        <b>made only when you ask for them</b> or after saving; the recording
        and its transcript are yours to use <b>as they are</b>.
      </p>
    ),
  },
  {
    question: "Is it really free?",
    answer: (
      <p>
        Yes. Both user modes, <b>Individual and Enterprise</b>, are free, with{" "}
        <b>no monthly minutes limit</b>.
      </p>
    ),
  },
];

export function FaqScreen() {
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  return (
    <div className="flex flex-col">
      <PageHeader title="FAQs" />
      <div className="mx-auto w-full max-w-[36rem] py-5">
        <div className="divide-y divide-app-border rounded-2xl border border-app-border bg-app-card">
          {FAQ_ENTRIES.map((entry, index) => {
            const open = openIndex === index;
            return (
              <div key={entry.question}>
                <button
                  type="button"
                  aria-expanded={open}
                  onClick={() => setOpenIndex(open ? null : index)}
                  className="flex w-full items-center justify-between gap-3 p-4 text-left text-[15px] font-semibold text-app-text"
                >
                  {entry.question}
                  <ChevronDown
                    size={18}
                    className={
                      open
                        ? "rotate-180 transition-transform"
                        : "transition-transform"
                    }
                  />
                </button>
                {open && (
                  <div
                    role="region"
                    className="flex flex-col gap-2 px-4 pb-4 text-[14px] leading-relaxed text-app-text-secondary"
                  >
                    {entry.answer}
                  </div>
                )}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
