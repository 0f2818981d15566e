import { useEffect, useState } from "react";
import { getVersion } from "../../native/app";
import { PageHeader } from "../../common/components/PageHeader";

export const MASCOT_ASSET = "/assets/mascot-BbXXwN41.png";

export function AboutScreen() {
  const [version, setVersion] = useState("");
  useEffect(() => {
    let live = true;
    getVersion()
      .then((v) => {
        if (live) setVersion(v);
      })
      .catch((error: unknown) =>
        console.warn("[about] could not read the version:", error),
      );
    return () => {
      live = false;
    };
  }, []);
  return (
    <div className="flex flex-col">
      <PageHeader title="About TavroNotes" />
      <div className="mx-auto flex w-full max-w-[36rem] flex-col items-center gap-2 py-6">
        <img
          src={MASCOT_ASSET}
          alt=""
          width={100}
          height={100}
          className="h-[100px] w-[100px] rounded-2xl"
        />
        <h2 className="text-[26px] font-bold text-app-text">TavroNotes</h2>
        <span className="text-[13px] text-app-text-secondary">
          Version {version}
        </span>
        <div className="mt-4 flex flex-col gap-3 rounded-2xl border border-app-border bg-app-card p-5 text-[14px] leading-relaxed text-app-text">
          <p>
            TavroNotes is an enterprise meeting intelligence platform that helps
            teams capture, transcribe, and act on every conversation — fully
            offline, with no internet required during recording.
          </p>
          <p>
            Powered by AI, it delivers accurate transcripts, concise meeting
            summaries, extracted action items, and an interactive chat interface
            to query any recorded session — keeping your team aligned and
            productive.
          </p>
          <p>
            Recordings sync securely to Google Drive or OneDrive, with full
            export support for seamless integration into your existing
            workflows.
          </p>
        </div>
      </div>
    </div>
  );
}
