import { useEffect, useRef, useState } from "react";
import { Check, ChevronDown } from "lucide-react";
import type { OrganizationMember } from "./actionItemsApi";
import { memberDisplayName } from "./actionItemText";

export function MemberPicker({
  members,
  selectedId,
  onSelect,
}: {
  members: readonly OrganizationMember[];
  selectedId: string | null;
  onSelect: (id: string) => void;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node))
        setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open]);
  const selected = members.find((m) => String(m.id) === selectedId);
  const text = selected ? memberDisplayName(selected) : "Select a user";
  return (
    <div ref={box} className="relative">
      <p className="mb-1 text-[13px] font-semibold text-app-text">
        Select User
      </p>
      <button
        type="button"
        aria-label={`Select user, currently ${text}`}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="flex w-full items-center justify-between rounded-xl border border-[#3064C5] bg-white px-3 py-2 text-left"
      >
        <span>{text}</span>
        <ChevronDown size={18} />
      </button>
      {open && (
        <ul
          role="listbox"
          className="absolute z-20 mt-1 max-h-72 w-full overflow-auto rounded-xl border border-app-border bg-white py-1 shadow-lg"
        >
          {members.map((member) => {
            const name = memberDisplayName(member);
            const isSelected = String(member.id) === selectedId;
            return (
              <li key={String(member.id)}>
                <button
                  type="button"
                  role="option"
                  aria-selected={isSelected}
                  onClick={() => {
                    onSelect(String(member.id));
                    setOpen(false);
                  }}
                  className="flex w-full items-center gap-3 px-3 py-2 text-left hover:bg-app-hover"
                >
                  <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-[#DCE7FA] text-[13px] font-bold text-[#3064C5]">
                    {name.charAt(0).toUpperCase()}
                  </span>
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-[14px] text-app-text">
                      {name}
                    </span>
                    <span className="block truncate text-[12px] text-app-text-secondary">
                      {member.email ?? ""}
                    </span>
                  </span>
                  {isSelected && <Check size={16} color="#3064C5" />}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
