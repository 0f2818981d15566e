import { useAuthStore } from "../../session/auth/authStore";
import {
  isInUserRecordingsFolder,
  readLocalAudio,
} from "../../recordings/local/localFolder";
import {
  readLocalTranscript,
  type LocalTranscriptFile,
} from "../../recordings/local/localTranscript";

/** A path from a service record, kept only when it lies inside the signed-in user's recordings folder. */
export async function ownLocalPath(
  path: string | null | undefined,
): Promise<string | null> {
  const userId = useAuthStore.getState().user?.id;
  if (!path || userId === undefined || userId === null) return null;
  return (await isInUserRecordingsFolder(path, String(userId))) ? path : null;
}

/** The audio and transcript of a local recording, read only from inside the user's folder. */
export async function readOwnLocalRecording(
  audioPath: string | null | undefined,
  transcriptPath: string | null | undefined,
): Promise<{
  audioPath: string | null;
  transcriptPath: string | null;
  audio: Uint8Array | null;
  transcript: LocalTranscriptFile | null;
}> {
  const [audioOwn, transcriptOwn] = await Promise.all([
    ownLocalPath(audioPath),
    ownLocalPath(transcriptPath),
  ]);
  const [audio, transcript] = await Promise.all([
    audioOwn ? readLocalAudio(audioOwn) : Promise.resolve(null),
    transcriptOwn ? readLocalTranscript(transcriptOwn) : Promise.resolve(null),
  ]);
  return {
    audioPath: audioOwn,
    transcriptPath: transcriptOwn,
    audio,
    transcript,
  };
}
