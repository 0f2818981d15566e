import {
  useEffect,
  useSyncExternalStore,
  type MouseEvent,
  type ReactNode,
} from "react";
import { Mic } from "lucide-react";
import { getCurrentWindow } from "../../native/window";
import { restoreMainWindow } from "../../common/windows/floaterWindow";
import {
  floaterSizeFor,
  formatFloaterElapsed,
  isFloaterActive,
} from "./floaterLayout";
import mascot from "./mascot.png";
import { PulsingDot } from "./PulsingDot";
import { recordingBridge } from "../../recording/session/recordingBridge";
import { sendRecordingCommand } from "./recordingSync";
import { useDiscardConfirm } from "./useDiscardConfirm";

/** Pressing anywhere but on a button moves the widget's window. */
function startDrag(event: MouseEvent<HTMLDivElement>) {
  if (event.button !== 0) return;
  if ((event.target as HTMLElement).closest("button")) return;
  void getCurrentWindow()
    .startDragging()
    .catch(() => undefined);
}

function IconButton(props: {
  label: string;
  tooltip: string;
  hoverText: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      title={props.tooltip}
      aria-label={props.tooltip}
      onClick={props.onClick}
      className={`flex h-5 w-5 shrink-0 items-center justify-center rounded text-[#a1a1a1] hover:bg-[#404040] ${props.hoverText}`}
    >
      {props.label}
    </button>
  );
}

function WindowButtons() {
  return (
    <>
      <IconButton
        label="⛶"
        tooltip="Maximize"
        hoverText="hover:text-[#f5f5f5]"
        onClick={() => {
          void restoreMainWindow().catch((error: unknown) =>
            console.error("[floater] restoring the main window failed:", error),
          );
        }}
      />
      <IconButton
        label="×"
        tooltip="Quit TavroNotes"
        hoverText="hover:text-[#ff6467]"
        onClick={() => sendRecordingCommand("quit")}
      />
      <img
        src={mascot}
        alt=""
        draggable={false}
        className="h-5 w-5 shrink-0 rounded-full object-cover"
      />
    </>
  );
}

function Pill(props: {
  children: ReactNode;
  tooltip?: string;
  className: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      title={props.tooltip}
      onClick={props.onClick}
      className={`flex-1 rounded-full py-1 text-xs ${props.className}`}
    >
      {props.children}
    </button>
  );
}

function DiscardPill() {
  const { confirming, click } = useDiscardConfirm(() =>
    sendRecordingCommand("discard"),
  );
  return confirming ? (
    <Pill
      tooltip="Click again to confirm"
      className="bg-[#82181a] text-[#ffc9c9]"
      onClick={click}
    >
      Confirm?
    </Pill>
  ) : (
    <Pill
      tooltip="Discard"
      className="bg-[#262626] text-[#ff6467]"
      onClick={click}
    >
      Discard
    </Pill>
  );
}

function ActiveRows({
  status,
  durationSeconds,
}: {
  status: string;
  durationSeconds: number;
}) {
  const recording = status === "recording";
  let second: ReactNode;
  if (status === "stopping" || status === "connecting") {
    second = (
      <p className="text-center text-xs text-[#a1a1a1]">
        {status === "stopping" ? "Finishing up…" : "Connecting…"}
      </p>
    );
  } else {
    second = (
      <div className="flex gap-[6px]">
        <Pill
          className="bg-[#404040] hover:bg-[#525252]"
          onClick={() => sendRecordingCommand(recording ? "pause" : "resume")}
        >
          {recording ? "Pause" : "Resume"}
        </Pill>
        <Pill
          className="bg-white text-black hover:bg-[#e5e5e5]"
          onClick={() => sendRecordingCommand("stop")}
        >
          Stop
        </Pill>
        <DiscardPill />
      </div>
    );
  }
  return (
    <div className="flex h-full flex-col justify-center gap-[6px] px-3 py-2">
      <div className="flex items-center gap-2">
        <PulsingDot pulsing={recording} />
        <span className="flex-1 text-xs tabular-nums text-[#d4d4d4]">
          {formatFloaterElapsed(durationSeconds)}
        </span>
        <WindowButtons />
      </div>
      {second}
    </div>
  );
}

function IdleRow() {
  return (
    <div className="flex h-full items-center gap-2 px-3">
      <button
        type="button"
        title="Start Recording"
        aria-label="Start Recording"
        onClick={() => sendRecordingCommand("start")}
        className="flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-app-primary hover:bg-app-primary-dark"
      >
        <Mic size={14} color="white" />
      </button>
      <span className="flex-1 truncate text-xs text-[#a1a1a1]">
        Start Recording
      </span>
      <WindowButtons />
    </div>
  );
}

/** The always-on-top widget: the recording's state and its controls. */
export function FloaterWidget() {
  const { store } = recordingBridge();
  const status = useSyncExternalStore(
    store.subscribe,
    () => store.getState().status,
  );
  const durationSeconds = useSyncExternalStore(
    store.subscribe,
    () => store.getState().durationSeconds,
  );
  const active = isFloaterActive(status);

  useEffect(() => {
    const { width, height } = floaterSizeFor(active ? "recording" : "idle");
    void getCurrentWindow()
      .setSize({ type: "Logical", width, height })
      .catch((error: unknown) =>
        console.error("[floater] resize failed:", error),
      );
  }, [active]);

  return (
    <div
      data-testid="floater-widget"
      data-active={active ? "true" : "false"}
      onMouseDown={startDrag}
      className="h-screen w-screen select-none overflow-hidden rounded-2xl border border-[#404040] bg-[#171717]/95 text-[#f5f5f5]"
    >
      {active ? (
        <ActiveRows status={status} durationSeconds={durationSeconds} />
      ) : (
        <IdleRow />
      )}
    </div>
  );
}
