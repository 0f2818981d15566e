import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { EllipsisVertical, Trash2 } from "lucide-react";
import { MenuRow } from "./MenuRow";
import { menuOpensAbove, scrollContainerOf } from "./menuPlacement";
import {
  RECORDING_SECTIONS,
  type RecordingSectionId,
} from "./recordingSections";

export interface RecordingActionsMenuProps {
  onOpenSection: (section: RecordingSectionId) => void;
  onDelete: () => void;
}

/** The "More" button of a recording row with its menu of sections and "Delete". */
export function RecordingActionsMenu({
  onOpenSection,
  onDelete,
}: RecordingActionsMenuProps) {
  const [open, setOpen] = useState(false);
  const [above, setAbove] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", closeOutside);
    return () => document.removeEventListener("mousedown", closeOutside);
  }, [open]);

  useLayoutEffect(() => {
    if (!open || !root.current || !menu.current) return;
    const container = scrollContainerOf(root.current);
    const bounds = container
      ? container.getBoundingClientRect()
      : { top: 0, bottom: window.innerHeight };
    setAbove(
      menuOpensAbove(
        root.current.getBoundingClientRect(),
        menu.current.offsetHeight,
        bounds,
      ),
    );
  }, [open]);

  const choose = (action: () => void) => {
    setOpen(false);
    action();
  };

  return (
    <div
      ref={root}
      className="relative"
      onClick={(event) => event.stopPropagation()}
    >
      <button
        type="button"
        aria-label="More"
        aria-haspopup="menu"
        aria-expanded={open}
        className="flex h-8 w-8 items-center justify-center rounded-md text-app-text-secondary hover:bg-app-hover"
        onClick={() => setOpen((value) => !value)}
      >
        <EllipsisVertical size={18} />
      </button>
      {open && (
        <div
          ref={menu}
          role="menu"
          className={`absolute right-0 z-20 w-48 overflow-hidden rounded-lg border border-app-border bg-white py-1 shadow-lg ${above ? "bottom-full mb-1" : "top-full mt-1"}`}
        >
          {RECORDING_SECTIONS.map(({ id, label, icon: Icon }) => (
            <MenuRow
              key={id}
              icon={<Icon size={16} />}
              label={label}
              onClick={() => choose(() => onOpenSection(id))}
            />
          ))}
          <MenuRow
            icon={<Trash2 size={16} color="#EF4444" />}
            label="Delete"
            labelClassName="text-[#EF4444]"
            onClick={() => choose(onDelete)}
          />
        </div>
      )}
    </div>
  );
}
