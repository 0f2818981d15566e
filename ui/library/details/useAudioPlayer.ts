import { useCallback, useEffect, useRef, useState } from "react";
import { fetchAudioBlobUrl, isApiUrl } from "../api/recordingContent";

interface Fallback {
  source: string;
  objectUrl: string;
}

/** The hidden audio element's state and controls, with the one-time download fallback. */
export function useAudioPlayer(audioUrl: string | null, fileName: string) {
  const element = useRef<HTMLAudioElement | null>(null);
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const [loadedLength, setLoadedLength] = useState(0);
  const [rate, setRate] = useState(1);
  const [error, setError] = useState<string | null>(null);
  const [fallback, setFallback] = useState<Fallback | null>(null);
  const [downloading, setDownloading] = useState<string | null>(null);

  const playable =
    fallback && fallback.source === audioUrl ? fallback.objectUrl : audioUrl;

  const previous = useRef<string | null>(null);
  useEffect(() => {
    const old = previous.current;
    if (old && old !== playable && old.startsWith("blob:"))
      URL.revokeObjectURL(old);
    previous.current = playable;
  }, [playable]);
  useEffect(
    () => () => {
      if (previous.current?.startsWith("blob:"))
        URL.revokeObjectURL(previous.current);
    },
    [],
  );

  const onError = useCallback(() => {
    const audio = element.current;
    if (
      audioUrl &&
      isApiUrl(audioUrl) &&
      fallback?.source !== audioUrl &&
      downloading !== audioUrl
    ) {
      setDownloading(audioUrl);
      fetchAudioBlobUrl(audioUrl, fileName)
        .then((objectUrl) => setFallback({ source: audioUrl, objectUrl }))
        .catch((failure: unknown) => {
          const message = failure instanceof Error ? failure.message : "";
          setError(
            message
              ? `Could not play the audio. ${message}`
              : "Could not play the audio.",
          );
        })
        .finally(() => setDownloading(null));
      return;
    }
    const code = audio?.error?.code;
    setError(
      code
        ? `Could not play the audio (code ${code}).`
        : "Could not play the audio.",
    );
  }, [audioUrl, fallback, downloading, fileName]);

  const bind = {
    ref: element,
    src: playable ?? undefined,
    preload: "auto" as const,
    onLoadedMetadata: () => {
      const audio = element.current;
      if (!audio) return;
      setLoadedLength(Number.isFinite(audio.duration) ? audio.duration : 0);
      audio.volume = 1;
    },
    onTimeUpdate: () => setPosition(element.current?.currentTime ?? 0),
    onPlay: () => setPlaying(true),
    onPause: () => setPlaying(false),
    onEnded: () => setPlaying(false),
    onCanPlay: () => setError(null),
    onError,
  };

  const seek = (seconds: number) => {
    if (element.current) element.current.currentTime = seconds;
    setPosition(seconds);
  };
  return {
    bind,
    playable,
    playing,
    position,
    loadedLength,
    rate,
    error,
    preparing: downloading !== null,
    clearError: () => setError(null),
    playPause: () => {
      const audio = element.current;
      if (!audio) return;
      if (audio.paused) void audio.play().catch(() => undefined);
      else audio.pause();
    },
    seek,
    skip: (delta: number) =>
      seek(Math.min(Math.max(0, position + delta), loadedLength)),
    setSpeed: (speed: number) => {
      if (element.current) element.current.playbackRate = speed;
      setRate(speed);
    },
    stop: () => {
      element.current?.pause();
      setPlaying(false);
      setPosition(0);
    },
  };
}
