import {
  CheckSquare,
  FileText,
  MessageCircle,
  MessageSquare,
  Users,
  type LucideIcon,
} from "lucide-react";

export type RecordingSectionId =
  "summary" | "actions" | "speakers" | "transcript" | "ask-tavro";

export interface RecordingSection {
  id: RecordingSectionId;
  label: string;
  icon: LucideIcon;
}

/** The quick view's tabs, the actions menu's sections and the detail route's `section` values. */
export const RECORDING_SECTIONS: readonly RecordingSection[] = [
  { id: "summary", label: "Summary", icon: FileText },
  { id: "actions", label: "Action Items", icon: CheckSquare },
  { id: "speakers", label: "Speakers", icon: Users },
  { id: "transcript", label: "Transcript", icon: MessageSquare },
  { id: "ask-tavro", label: "Ask Tavro", icon: MessageCircle },
];

export function isRecordingSectionId(
  value: unknown,
): value is RecordingSectionId {
  return RECORDING_SECTIONS.some((section) => section.id === value);
}
