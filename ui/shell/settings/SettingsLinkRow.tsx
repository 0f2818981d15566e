import type { CSSProperties, ReactNode } from "react";
import { ChevronRight } from "lucide-react";

export interface SettingsLinkRowProps {
  icon: ReactNode;
  title: string;
  titleStyle?: CSSProperties;
  subtitle: string;
  onClick: () => void;
}

export function SettingsLinkRow({
  icon,
  title,
  titleStyle,
  subtitle,
  onClick,
}: SettingsLinkRowProps) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex w-full items-center gap-3 rounded-2xl border border-app-border bg-app-card p-4 text-left hover:bg-app-hover"
    >
      <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-[#FFF0F0]">
        {icon}
      </span>
      <span className="min-w-0 flex-1">
        <span
          className="block text-[15px] font-semibold text-app-text"
          style={titleStyle}
        >
          {title}
        </span>
        <span className="block text-[12px] text-app-text-secondary">
          {subtitle}
        </span>
      </span>
      <ChevronRight size={20} color="#a89f90" />
    </button>
  );
}
