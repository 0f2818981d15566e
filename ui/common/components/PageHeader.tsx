import { useNavigate } from "react-router-dom";
import { BackArrowIcon } from "./icons";

export interface PageHeaderProps {
  title: string;
  size?: 22 | 28;
  onBack?: () => void;
}

/** The header row of a sub-screen: a back button and the screen's title. */
export function PageHeader({ title, size = 22, onBack }: PageHeaderProps) {
  const navigate = useNavigate();
  return (
    <div className="flex items-center border-b border-app-border bg-app-card p-4">
      <button
        type="button"
        aria-label="Back"
        className="-ml-2 mr-2 flex h-9 w-9 items-center justify-center rounded-md text-app-text hover:bg-app-hover"
        onClick={() => (onBack ? onBack() : navigate(-1))}
      >
        <BackArrowIcon size={24} />
      </button>
      <h1
        className={`font-bold text-app-text ${size === 28 ? "text-[28px]" : "text-[22px]"}`}
      >
        {title}
      </h1>
    </div>
  );
}
