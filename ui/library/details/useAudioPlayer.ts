import { useCallback, useEffect, useRef, useState } from "react";
import {
  fetchAudioBlobUrl,
  isApiUrl,
} from "../../recordings/api/recordingContent";
import { holdLocalAudio } from "./localAudioUrls";

interface Fallback {
  source: string;
  objectUrl: string;
}

/**
 * The object URL of a local audio file while this player uses it: undefined until it is made,
 * null when the file could not be read.
 */
function useLocalAudioUrl(localPath: string | null): string | null | undefined {
  const [made, setMade] = useState<{ path: string; url: string | null }>();
  useEffect(() => {
    if (!localPath) return;
    const hold = holdLocalAudio(localPath);
    let current = true;
    void hold.url.then((url) => {
      if (current) setMade({ path: localPath, url });
    });
    return () => {
      current = false;
      hold.release();
    };
  }, [localPath]);
  return made && made.path === localPath ? made.url : undefined;
}

/**
 * The hidden audio element's state and controls, with the one-time download fallback. A local
 * file is played from an object URL this player holds while it plays that file, so reading the
 * recording's content again leaves the element's source (and the playback) as it is.
 */
export function useAudioPlayer(
  audioUrl: string | null,
  localPath: string | null,
  fileName: string,
) {
  const element = useRef<HTMLAudioElement | null>(null);
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const [loadedLength, setLoadedLength] = useState(0);
  const [rate, setRate] = useState(1);
  const [error, setError] = useState<string | null>(null);
  const [fallback, setFallback] = useState<Fallback | null>(null);
  const [downloading, setDownloading] = useState<string | null>(null);
  const localUrl = useLocalAudioUrl(localPath);

  const playable = localPath
    ? (localUrl ?? null)
    : fallback && fallback.source === audioUrl
      ? fallback.objectUrl
      : audioUrl;

  // The downloaded fallback is this player's own: revoked when replaced and when the player goes.
  const fallbackUrl = fallback?.objectUrl ?? null;
  useEffect(
    () => () => {
      if (fallbackUrl) URL.revokeObjectURL(fallbackUrl);
    },
    [fallbackUrl],
  );

  // A fallback made for an earlier address is let go once the content names another one.
  useEffect(() => {
    if (fallback && fallback.source !== audioUrl) setFallback(null);
  }, [fallback, audioUrl]);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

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
        .then((objectUrl) => {
          if (alive.current) setFallback({ source: audioUrl, objectUrl });
          else URL.revokeObjectURL(objectUrl);
        })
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
    /** The local audio file was there but could not be read. */
    localUnreadable: localPath !== null && localUrl === null,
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
