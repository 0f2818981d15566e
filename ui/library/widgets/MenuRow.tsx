import type { ReactNode } from "react";

export interface MenuRowProps {
  icon: ReactNode;
  label: string;
  labelClassName?: string;
  onClick: () => void;
}

/** One full-width row of a pop-up menu. */
export function MenuRow({
  icon,
  label,
  labelClassName,
  onClick,
}: MenuRowProps) {
  return (
    <button
      type="button"
      role="menuitem"
      className="flex w-full items-center gap-2.5 px-3 py-2 text-left text-[14px] text-app-text hover:bg-app-hover"
      onClick={onClick}
    >
      {icon}
      <span className={labelClassName}>{label}</span>
    </button>
  );
}
