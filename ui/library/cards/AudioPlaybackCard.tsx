import {
  Headphones,
  Pause,
  Play,
  RotateCcw,
  RotateCw,
  Trash2,
} from "lucide-react";
import { Card } from "./CardParts";

export const PLAYBACK_SPEEDS = [0.5, 0.75, 1, 1.25, 1.5, 2] as const;

export interface AudioPlaybackCardProps {
  isPlaying: boolean;
  currentPosition: number;
  totalDuration: number;
  playbackSpeed: number;
  formatTime: (seconds: number) => string;
  onPlayPause: () => void;
  onSkipForward: () => void;
  onSkipBackward: () => void;
  onSpeedChange: (speed: number) => void;
  onSeek: (seconds: number) => void;
  onDeleteAudio?: () => void;
  isDeletingAudio: boolean;
}

/** The played share of the slider in percent. */
export function playedShare(position: number, total: number): number {
  return total > 0 ? Math.min(100, (position / total) * 100) : 0;
}

export function AudioPlaybackCard(props: AudioPlaybackCardProps) {
  const total = props.totalDuration > 0 ? props.totalDuration : 0;
  const share = playedShare(props.currentPosition, total);
  return (
    <Card>
      <div className="mb-3 flex items-center gap-2">
        <Headphones size={18} className="text-[#FF6B6B]" />
        <h3 className="flex-1 font-semibold text-[#111827]">Audio Playback</h3>
        {props.onDeleteAudio && (
          <button
            type="button"
            title="Delete audio file"
            aria-label="Delete audio file"
            disabled={props.isDeletingAudio}
            className="rounded-md bg-[#FEF2F2] p-1.5 text-[#EF4444] disabled:opacity-50"
            onClick={props.onDeleteAudio}
          >
            <Trash2 size={16} />
          </button>
        )}
      </div>
      <input
        type="range"
        aria-label="Playback position"
        min={0}
        max={total}
        step={0.1}
        value={Math.min(props.currentPosition, total)}
        data-played={share}
        className="w-full"
        style={{
          background: `linear-gradient(to right, #FF6B6B ${share}%, #F3F4F6 ${share}%)`,
        }}
        onChange={(event) => props.onSeek(Number(event.target.value))}
      />
      <div className="flex justify-between text-[12px] text-[#6B7280]">
        <span data-testid="audio-position">
          {props.formatTime(props.currentPosition)}
        </span>
        <span data-testid="audio-total">{props.formatTime(total)}</span>
      </div>
      <div className="my-3 flex items-center justify-center gap-6">
        <button
          type="button"
          title="Back 10s"
          aria-label="Back 10s"
          onClick={props.onSkipBackward}
        >
          <RotateCcw size={20} />
        </button>
        <button
          type="button"
          aria-label={props.isPlaying ? "Pause" : "Play"}
          className="flex h-12 w-12 items-center justify-center rounded-full bg-[#FF6B6B] text-white"
          onClick={props.onPlayPause}
        >
          {props.isPlaying ? <Pause size={22} /> : <Play size={22} />}
        </button>
        <button
          type="button"
          title="Forward 10s"
          aria-label="Forward 10s"
          onClick={props.onSkipForward}
        >
          <RotateCw size={20} />
        </button>
      </div>
      <p className="mb-1 text-[12px] text-[#6B7280]">Playback Speed</p>
      <div className="flex gap-2">
        {PLAYBACK_SPEEDS.map((speed) => (
          <button
            key={speed}
            type="button"
            aria-pressed={speed === props.playbackSpeed}
            className={`rounded-md px-2 py-1 text-[12px] ${speed === props.playbackSpeed ? "bg-[#FF6B6B] text-white" : "bg-[#F3F4F6] text-[#374151]"}`}
            onClick={() => props.onSpeedChange(speed)}
          >
            {`${speed}x`}
          </button>
        ))}
      </div>
    </Card>
  );
}
