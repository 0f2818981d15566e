import { useEffect, useRef, useState } from "react";
import { Check, Search, X } from "lucide-react";
import { LANGUAGES, languageLabel } from "../../session/language/languages";

export function filterLanguages(search: string): string[] {
  const wanted = search.trim().toLowerCase();
  return LANGUAGES.filter((name) =>
    languageLabel(name).toLowerCase().includes(wanted),
  );
}

export function LanguagePicker({
  current,
  onChoose,
  onClose,
}: {
  current: string;
  onChoose: (name: string) => void;
  onClose: () => void;
}) {
  const [search, setSearch] = useState("");
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  const shown = filterLanguages(search);
  return (
    <div
      className="fixed inset-0 z-30 flex items-center justify-center bg-black/35 p-6"
      onClick={onClose}
    >
      <div
        role="dialog"
        aria-label="Language"
        className="w-full max-w-[320px] rounded-2xl border border-[#dee7f7] bg-white p-3 shadow-2xl"
        onClick={(e) => e.stopPropagation()}
      >
        <div className="flex items-center gap-2 border-b border-[#dee7f7] pb-2">
          <Search size={16} color="#b0b0b0" />
          <input
            ref={input}
            value={search}
            placeholder="Search"
            onChange={(e) => setSearch(e.target.value)}
            className="flex-1 outline-none"
          />
          {search && (
            <button
              type="button"
              aria-label="Clear search"
              onClick={() => setSearch("")}
            >
              <X size={14} />
            </button>
          )}
        </div>
        <div className="max-h-[300px] overflow-y-auto">
          {shown.length === 0 ? (
            <p className="py-4 text-center text-[#b0b0b0]">
              No languages found
            </p>
          ) : (
            shown.map((name, index) => (
              <button
                key={name}
                type="button"
                role="option"
                aria-selected={name === current}
                onClick={() => onChoose(name)}
                className={`flex w-full items-center justify-between py-3 text-left text-[14px] ${
                  index < shown.length - 1 ? "border-b border-[#dee7f7]" : ""
                } ${name === current ? "font-semibold text-[#3064c5]" : "text-[#4e565f]"}`}
              >
                {languageLabel(name)}
                {name === current && <Check size={16} />}
              </button>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
