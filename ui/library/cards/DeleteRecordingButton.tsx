import { Trash2 } from "lucide-react";

export function DeleteRecordingButton({ onPress }: { onPress: () => void }) {
  return (
    <button
      type="button"
      className="flex w-full items-center justify-center gap-2 rounded-xl border border-[#FECACA] bg-[#FEF2F2] py-3 font-medium text-[#EF4444]"
      onClick={onPress}
    >
      <Trash2 size={18} />
      Delete Recording
    </button>
  );
}
