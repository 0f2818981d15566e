import { useRef, useState } from "react";
import { Pause, Play, RotateCcw, RotateCw } from "lucide-react";
import { formatPreviewTime } from "./saveDialogRules";

/** Listens to the finished recording before it is saved. */
export function PreviewPlayer({ url }: { url: string }) {
  const audio = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const [length, setLength] = useState(0);

  const seek = (to: number) => {
    const max = Number.isFinite(length) ? length : 0;
    const next = Math.min(Math.max(to, 0), max);
    if (audio.current) audio.current.currentTime = next;
    setPosition(next);
  };
  const toggle = () => {
    const a = audio.current;
    if (!a) return;
    if (a.paused) void a.play().catch(() => setPlaying(false));
    else a.pause();
  };

  return (
    <div className="rounded-xl border border-app-border bg-white p-3">
      <p className="mb-2 text-sm font-semibold">Preview Recording</p>
      <audio
        ref={audio}
        src={url}
        preload="metadata"
        hidden
        onLoadedMetadata={(e) => setLength(e.currentTarget.duration)}
        onTimeUpdate={(e) => setPosition(e.currentTarget.currentTime)}
        onPlay={() => setPlaying(true)}
        onPause={() => setPlaying(false)}
        onEnded={() => setPlaying(false)}
      />
      <input
        type="range"
        aria-label="Position"
        min={0}
        max={Number.isFinite(length) ? length : 0}
        step={0.1}
        value={position}
        onChange={(e) => seek(Number(e.target.value))}
        className="w-full accent-app-primary"
      />
      <div className="flex justify-between text-xs text-app-text-secondary">
        <span>{formatPreviewTime(position)}</span>
        <span>{formatPreviewTime(length)}</span>
      </div>
      <div className="mt-1 flex items-center justify-center gap-4">
        <button
          type="button"
          onClick={() => seek(position - 10)}
          className="flex flex-col items-center text-xs"
        >
          <RotateCcw size={18} />
          -10s
        </button>
        <button
          type="button"
          aria-label={playing ? "Pause" : "Play"}
          onClick={toggle}
          className="flex h-10 w-10 items-center justify-center rounded-full bg-app-primary text-white"
        >
          {playing ? <Pause size={18} /> : <Play size={18} />}
        </button>
        <button
          type="button"
          onClick={() => seek(position + 10)}
          className="flex flex-col items-center text-xs"
        >
          <RotateCw size={18} />
          +10s
        </button>
      </div>
    </div>
  );
}
