import { PageHeader } from "../../common/components/PageHeader";

export interface LegalEntry {
  heading: string;
  body: string;
}

/** A titled list of headed paragraphs; line breaks of each body are kept. */
export function LegalDocument({
  title,
  entries,
}: {
  title: string;
  entries: readonly LegalEntry[];
}) {
  return (
    <div className="flex flex-col">
      <PageHeader title={title} />
      <div className="mx-auto w-full max-w-[36rem] py-5">
        <div className="flex flex-col gap-4 rounded-2xl border border-app-border bg-app-card p-5">
          {entries.map((entry) => (
            <section key={entry.heading}>
              <h2 className="text-[14px] font-bold text-app-text">
                {entry.heading}
              </h2>
              <p className="mt-1 whitespace-pre-line text-[12px] leading-relaxed text-app-text-secondary">
                {entry.body}
              </p>
            </section>
          ))}
        </div>
      </div>
    </div>
  );
}
