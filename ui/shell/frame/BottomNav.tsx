import { Folder, House, Mic } from "lucide-react";
import { useLocation, useNavigate } from "react-router-dom";
import { useFrameServices } from "./frameServices";

export function BottomNav() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const { startRecording } = useFrameServices();
  const tone = (path: string) =>
    pathname === path ? "text-app-primary" : "text-app-text-secondary";
  return (
    <nav className="flex items-center border-y border-app-border bg-app-card px-2 py-[14px]">
      <button
        type="button"
        className={`flex flex-1 flex-col items-center ${tone("/")}`}
        onClick={() => navigate("/")}
      >
        <House size={22} />
        <span className="text-xs font-medium">Home</span>
      </button>
      <button
        type="button"
        title="Start Recording"
        aria-label="Start Recording"
        className="-mt-10 flex h-20 w-20 items-center justify-center rounded-full bg-app-primary text-white shadow-lg hover:bg-app-primary-dark"
        onClick={() => void startRecording(navigate)}
      >
        <Mic size={32} color="white" />
      </button>
      <button
        type="button"
        className={`flex flex-1 flex-col items-center ${tone("/history")}`}
        onClick={() => navigate("/history")}
      >
        <Folder size={22} />
        <span className="text-xs font-medium">History</span>
      </button>
    </nav>
  );
}
