import { liveLanguageCode } from "../../session/language/languages";
import { needsStorageSetup } from "../../session/storage/saveDestination";
import {
  CONNECTION_LOST_NOTICE,
  MULTI_LANGUAGE_NOTICE,
  SOCKET_UNAVAILABLE_NOTICE,
} from "../live/liveNotices";
import { readLiveResult } from "../live/liveResult";
import {
  KEEP_ALIVE_INTERVAL_MS,
  KEEP_ALIVE_MESSAGE,
  closeStream,
  isOpen,
  openSocket,
} from "../live/liveSocket";
import { languageCodesToTry } from "../live/liveUrl";
import {
  MIN_PASS_SAMPLES,
  MIN_STOP_RANGE_SAMPLES,
  SAMPLES_PER_SECOND,
  markUnsent,
  mergeStopTimeSegments,
  processingCaption,
  sliceSamples,
  splitRangeAtQuietPoints,
  type SampleRange,
} from "../offline/audioRanges";
import { OFFLINE_PROMPT } from "../offline/offlineEngine";
import { useRecordingStore } from "../store/recordingStore";
import type {
  RecordingStatus,
  TranscriptSegment,
} from "../store/recordingTypes";
import { MicPermissionError, microphoneStartError } from "./micPermissionError";
import type {
  RecorderEnvironment,
  RecordingMicrophone,
  RecordingSaver,
} from "./recorderEnvironment";
import {
  LIMIT_CONTACT_MESSAGE,
  defaultMeetingTitle,
  limitReachedText,
  limitWarningText,
  recordingLimitsFor,
} from "./recordingLimits";

export const OFFLINE_PASS_INTERVAL_MS = 15_000;
export const DURATION_TICK_MS = 1_000;
export const LEVEL_TICK_MS = 80;
/** At quit, how long the exit's own on-device pass over the last audio may run before it is cut. */
export const EXIT_PASS_BUDGET_MS = 10_000;

export const OFFLINE_MODE_NOTICE =
  "No connection — transcribing on this device instead (English only). The full transcript is produced when you stop.";
export const ENGINE_UNAVAILABLE_NOTICE = SOCKET_UNAVAILABLE_NOTICE;

type Timer = ReturnType<typeof setInterval>;

const CAPTURING: ReadonlySet<RecordingStatus> = new Set([
  "connecting",
  "recording",
  "paused",
]);

/** Until the save jobs are plugged in, a finished recording stays under review. */
const reviewOnlySaver: RecordingSaver = {
  async save() {
    console.warn(
      "[recording] saving is not available; the recording stays under review",
    );
    return false;
  },
  saveInBackground() {
    console.warn(
      "[recording] saving is not available; the recording stays under review",
    );
  },
  async flushPendingSaves() {},
};

function store() {
  return useRecordingStore.getState();
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function clearTimer(timer: Timer | null): null {
  if (timer !== null) clearInterval(timer);
  return null;
}

const CUT = Symbol("cut");

/** Resolves with CUT once `signal` aborts. */
function whenCut(signal: AbortSignal): Promise<typeof CUT> {
  return new Promise((resolve) => {
    if (signal.aborted) resolve(CUT);
    else signal.addEventListener("abort", () => resolve(CUT), { once: true });
  });
}

/** Runs one recording at a time in the main window. */
export class RecordingController {
  readonly mic: RecordingMicrophone;
  socket: WebSocket | null = null;
  recordedChunks: Int16Array[] = [];
  recordedSamples = 0;
  unsentRanges: SampleRange[] = [];
  offlineMode = false;
  offlineLiveTimer: Timer | null = null;
  offlineLiveCursor = 0;
  offlineLivePass: Promise<void> | null = null;
  offlineLiveSegments = new Set<TranscriptSegment>();
  meetingId: string | null = null;
  durationTimer: Timer | null = null;
  levelTimer: Timer | null = null;
  // Ends the watch on the page's visibility that stops level ticks while the page is hidden.
  unwatchVisibility: (() => void) | null = null;
  keepAliveTimer: Timer | null = null;
  resuming = false;
  generation = 0;
  languageCode = "multi";
  latestLevel = 0;
  startedAt = 0;
  pausedAt = 0;
  pendingDurationSeconds = 0;
  stopping = false;
  readonly pendingSaves = new Set<Promise<unknown>>();
  cachedWav: Blob | null = null;
  maxRecordingSeconds = 3600;
  warningSeconds = 300;
  hasWarnedLimit = false;
  autoStopReason: "max-duration" | null = null;

  // The session whose microphone frames are recorded. A stop moves `generation` on before the
  // microphone hands over its last frames, which still belong to the session it ends.
  private framesFor: number | null = null;
  // Recording position (in samples) of the first frame each socket carried: its results count from there.
  private readonly socketOrigins = new WeakMap<WebSocket, number>();
  // A start waits for the one before it to settle, so two never drive the microphone at once.
  private previousStart: Promise<void> = Promise.resolve();
  private saver: RecordingSaver = reviewOnlySaver;
  // The running end of capture, which a second stop joins instead of running its own.
  private finishing: Promise<number | null> | null = null;
  // Aborting it cuts the running stop-time pass short (at quit): pieces not done keep their gaps.
  private stopPass: AbortController | null = null;

  constructor(readonly env: RecorderEnvironment) {
    this.mic = env.mic;
  }

  /** Plugs in the save jobs of a finished recording. */
  setSaver(saver: RecordingSaver): void {
    this.saver = saver;
  }

  save(...args: Parameters<RecordingSaver["save"]>): Promise<boolean> {
    return this.saver.save(...args);
  }

  saveInBackground(...args: Parameters<RecordingSaver["saveInBackground"]>) {
    this.saver.saveInBackground(...args);
  }

  flushPendingSaves(): Promise<void> {
    return this.saver.flushPendingSaves();
  }

  canStartRecording(): boolean {
    return this.env.session().token !== null;
  }

  // ---- start ----------------------------------------------------------------------------------

  async start(): Promise<void> {
    const status = store().status;
    if (status !== "idle") {
      // Never mix a new session into one that is connecting, running or waiting for its save.
      console.warn(
        `[recording] start refused: a recording is already ${status}`,
      );
      await this.bringWindowForward();
      return;
    }
    store().reset();
    const { token, user } = this.env.session();
    if (needsStorageSetup(user, token) || !this.canStartRecording()) {
      await this.bringWindowForward();
      return;
    }
    store().setStatus("connecting");
    const generation = this.generation;
    const run = this.previousStart.then(() => this.runStart(generation));
    this.previousStart = run;
    await run;
  }

  private async runStart(generation: number): Promise<void> {
    let socket: WebSocket | null = null;
    const superseded = () => this.generation !== generation;
    const abandon = () => {
      // A stop, discard or sign-out took this session over while it was connecting.
      socket?.close();
      this.mic.stop();
    };
    try {
      if (superseded()) return abandon();
      this.meetingId = this.env.randomUUID();
      this.languageCode = liveLanguageCode(this.env.languageName());

      if (!this.env.userAgent().includes("Macintosh")) {
        try {
          const state = await this.env.microphonePermission();
          if (state !== "granted") await this.showAndFocus();
        } catch {
          // The query is only a hint for bringing the prompt forward.
        }
        if (superseded()) return abandon();
      }

      try {
        await this.mic.requestAccess();
      } catch (error) {
        console.error("[recording] microphone access failed:", error);
        throw microphoneStartError(error);
      }
      if (superseded()) return abandon();

      let key: string | null = null;
      try {
        key = (await this.env.requestLiveToken()).key;
      } catch (error) {
        console.error("[recording] deepgram token request failed:", error);
        if (!superseded())
          store().setTranscriptNotice(SOCKET_UNAVAILABLE_NOTICE);
      }
      if (superseded()) return abandon();

      void this.env.registerLiveSession(this.meetingId);
      if (key !== null) socket = await this.connectTranscription(key);
      if (superseded()) return abandon();
      if (socket === null) {
        const offline = await this.enableOfflineTranscription();
        if (superseded()) return abandon();
        this.offlineMode = offline;
      }
      this.socket = socket;

      this.framesFor = generation;
      await this.mic.start(
        (frame) => {
          if (this.framesFor === generation) this.onFrame(frame);
        },
        (level) => {
          if (this.generation === generation) this.latestLevel = level;
        },
      );
      if (superseded()) return abandon();

      this.latchRecordingLimits();
      this.startedAt = this.env.now();
      this.startDurationTimer();
      this.watchVisibility();
      this.startLevelTimer();
      if (this.offlineMode) this.startOfflineLivePasses();
      store().setStatus("recording");
      void this.notify(
        "Recording started",
        this.offlineMode
          ? "Offline — transcribing on this device."
          : "Live transcription is active.",
      );
    } catch (error) {
      if (superseded()) return abandon();
      console.error("[recording] start failed:", error);
      store().setStatus("idle");
      store().setError(messageOf(error), error instanceof MicPermissionError);
      socket?.close();
      this.mic.stop();
      this.cleanup();
    }
  }

  private onFrame(frame: Int16Array): void {
    const first = this.recordedSamples;
    this.recordedSamples += frame.length;
    this.recordedChunks.push(frame);
    const socket = this.socket;
    if (isOpen(socket)) {
      if (!this.socketOrigins.has(socket))
        this.socketOrigins.set(socket, first);
      socket.send(frame);
    } else {
      this.markUnsent(first, this.recordedSamples);
    }
    this.checkRecordingLimit();
  }

  // ---- live socket ----------------------------------------------------------------------------

  /** Opens the live socket, falling back to "multi"; null when no attempt opened. */
  async connectTranscription(key: string): Promise<WebSocket | null> {
    const generation = this.generation;
    const codes = languageCodesToTry(this.languageCode);
    for (const [index, code] of codes.entries()) {
      try {
        const socket = await this.openSocket(key, code);
        this.languageCode = code;
        if (index > 0 && this.generation === generation) {
          store().setTranscriptNotice(MULTI_LANGUAGE_NOTICE);
        }
        return socket;
      } catch (error) {
        console.error(
          `[recording] deepgram websocket failed to open (language=${code}):`,
          error,
        );
      }
    }
    if (this.generation === generation) {
      store().setTranscriptNotice(SOCKET_UNAVAILABLE_NOTICE);
    }
    return null;
  }

  openSocket(key: string, languageCode: string): Promise<WebSocket> {
    return openSocket(
      key,
      languageCode,
      {
        onMessage: (socket, event) => this.handleMessage(socket, event),
        onClosed: (socket) => {
          if (
            !this.stopping &&
            this.socket === socket &&
            store().status === "recording"
          ) {
            store().setTranscriptNotice(CONNECTION_LOST_NOTICE);
          }
        },
      },
      this.env.createSocket,
    );
  }

  handleMessage(socket: WebSocket, event: MessageEvent): void {
    const origin = this.socketOrigins.get(socket) ?? this.recordedSamples;
    const result = readLiveResult(event.data, origin / SAMPLES_PER_SECOND);
    if (result === null) return;
    if (result.kind === "final")
      store().appendFinal(result.text, result.segment);
    else store().setInterim(result.text);
  }

  // ---- limits and timers ----------------------------------------------------------------------

  latchRecordingLimits(): void {
    const limits = recordingLimitsFor(this.env.session().user);
    this.maxRecordingSeconds = limits.maxRecordingSeconds;
    this.warningSeconds = limits.warningSeconds;
    this.hasWarnedLimit = false;
    this.autoStopReason = null;
  }

  startDurationTimer(): void {
    this.durationTimer = clearTimer(this.durationTimer);
    this.durationTimer = setInterval(() => {
      store().setDuration(Math.floor((this.env.now() - this.startedAt) / 1000));
      this.checkRecordingLimit();
    }, DURATION_TICK_MS);
  }

  /** No one sees the meter of a hidden page: its ticks stop there and start again once shown. */
  private watchVisibility(): void {
    this.unwatchVisibility?.();
    this.unwatchVisibility = this.env.onPageVisibilityChange(() => {
      if (store().status !== "recording") return;
      if (this.env.pageHidden()) this.levelTimer = clearTimer(this.levelTimer);
      else if (this.levelTimer === null) this.startLevelTimer();
    });
  }

  startLevelTimer(): void {
    this.levelTimer = clearTimer(this.levelTimer);
    if (this.env.pageHidden()) return;
    this.levelTimer = setInterval(
      () => store().pushAudioLevel(this.latestLevel),
      LEVEL_TICK_MS,
    );
  }

  elapsedRecordingSeconds(): number {
    if (this.startedAt === 0) return 0;
    const until = this.pausedAt !== 0 ? this.pausedAt : this.env.now();
    return Math.floor((until - this.startedAt) / 1000);
  }

  private limitButtons() {
    return [
      {
        label: "Contact Us",
        style: "secondary" as const,
        onClick: () => this.env.openContactUs("inquiry", LIMIT_CONTACT_MESSAGE),
      },
      { label: "OK", style: "primary" as const },
    ];
  }

  checkRecordingLimit(): void {
    if (store().status !== "recording") return;
    const t = this.elapsedRecordingSeconds();
    if (!Number.isFinite(t) || t <= 0) return;
    if (
      !this.hasWarnedLimit &&
      this.maxRecordingSeconds - this.warningSeconds <= t &&
      t < this.maxRecordingSeconds
    ) {
      this.hasWarnedLimit = true;
      const text = limitWarningText(this);
      this.env.showAlert({
        type: "info",
        title: "Recording Limit",
        message: text,
        buttons: this.limitButtons(),
      });
      void this.notify("Recording limit approaching", text);
    }
    if (this.autoStopReason === null && t >= this.maxRecordingSeconds) {
      this.autoStopReason = "max-duration";
      void this.stopAndSaveAtLimit();
    }
  }

  async stopAndSaveAtLimit(): Promise<void> {
    try {
      store().setDuration(
        Math.min(this.elapsedRecordingSeconds(), this.maxRecordingSeconds),
      );
      // Another stop already running decides; a discard meanwhile leaves nothing to save.
      const session = await this.finishCapture();
      if (session === null || !this.underReview(session)) return;
      const text = limitReachedText(this.maxRecordingSeconds);
      this.env.showAlert({
        type: "info",
        title: "Recording Saved",
        message: text,
        buttons: this.limitButtons(),
      });
      try {
        if (await this.env.windowHiddenOrMinimized()) {
          void this.notify("Recording saved", text);
        }
      } catch {
        // Not knowing whether the window shows only skips the notification.
      }
      if (!this.underReview(session)) return;
      this.saveInBackground(defaultMeetingTitle());
      if (this.env.currentPath() === "/recording") this.env.navigate("/");
    } catch (error) {
      console.error(
        "[recording] automatic stop at the per-recording limit failed:",
        error,
      );
    }
  }

  // ---- pause and resume -----------------------------------------------------------------------

  pause(): void {
    if (store().status !== "recording") return;
    this.mic.setMuted(true);
    this.durationTimer = clearTimer(this.durationTimer);
    this.levelTimer = clearTimer(this.levelTimer);
    store().pushAudioLevel(0);
    this.pausedAt = this.env.now();
    store().setStatus("paused");
    this.keepAliveTimer = clearTimer(this.keepAliveTimer);
    this.keepAliveTimer = setInterval(() => {
      if (isOpen(this.socket)) this.socket.send(KEEP_ALIVE_MESSAGE);
    }, KEEP_ALIVE_INTERVAL_MS);
  }

  async resume(): Promise<void> {
    // Only a paused capture resumes; late in a stop it would reopen a socket and restart timers.
    if (this.resuming || store().status !== "paused") return;
    this.resuming = true;
    const generation = this.generation;
    try {
      this.keepAliveTimer = clearTimer(this.keepAliveTimer);
      if (!this.offlineMode && !isOpen(this.socket)) {
        try {
          const { key } = await this.env.requestLiveToken();
          const socket = await this.connectTranscription(key);
          if (this.generation !== generation) {
            socket?.close();
            return;
          }
          this.socket = socket;
          if (socket && store().transcriptNotice === CONNECTION_LOST_NOTICE) {
            store().setTranscriptNotice(null);
          }
        } catch (error) {
          console.error(
            "[recording] resume: failed to reconnect deepgram socket:",
            error,
          );
        }
      }
      if (this.generation !== generation) return;
      this.mic.setMuted(false);
      if (this.pausedAt !== 0) {
        this.startedAt += this.env.now() - this.pausedAt;
        this.pausedAt = 0;
      }
      this.startDurationTimer();
      this.startLevelTimer();
      store().setStatus("recording");
    } finally {
      this.resuming = false;
    }
  }

  // ---- end of capture -------------------------------------------------------------------------

  private clearTimers(): void {
    this.durationTimer = clearTimer(this.durationTimer);
    this.levelTimer = clearTimer(this.levelTimer);
    this.keepAliveTimer = clearTimer(this.keepAliveTimer);
    this.offlineLiveTimer = clearTimer(this.offlineLiveTimer);
    this.unwatchVisibility?.();
    this.unwatchVisibility = null;
  }

  /**
   * Ends the capture and puts the session under review. Answers that session's generation when
   * this call did so; null when there was no capture to end, when another stop was already ending
   * it (this call waits for that one) or when the session was dropped meanwhile.
   */
  async finishCapture({ forExit = false }: { forExit?: boolean } = {}): Promise<
    number | null
  > {
    if (this.stopping) {
      await this.finishing?.catch(() => null);
      return null;
    }
    if (!CAPTURING.has(store().status)) return null;
    const running = this.endCapture(forExit);
    this.finishing = running;
    try {
      return await running;
    } finally {
      if (this.finishing === running) this.finishing = null;
    }
  }

  private async endCapture(forExit: boolean): Promise<number | null> {
    this.stopping = true;
    const generation = ++this.generation;
    const alive = () => this.generation === generation;
    const cut = new AbortController();
    this.stopPass = cut;
    // At quit the exit's own pass gets a short budget, so the audio reaches disk well in time.
    const budget = forExit
      ? setTimeout(() => cut.abort(), EXIT_PASS_BUDGET_MS)
      : null;
    try {
      this.clearTimers();
      store().setStatus("stopping");
      // The last audio (a frame shorter than 1600 samples at most) goes out before the stream
      // closes. A microphone that fails here keeps every frame it already delivered.
      try {
        await this.mic.finish();
      } catch (error) {
        console.error(
          "[recording] the microphone's last audio was lost:",
          error,
        );
        this.mic.stop();
      }
      if (!alive()) return null;

      const socket = this.socket;
      if (socket) await closeStream(socket);
      // Dropped meanwhile: what now runs belongs to the next session (its `stopping` included).
      if (!alive()) return null;

      try {
        await this.transcribeUncoveredAudio({
          tailOnly: forExit,
          generation,
          cut: cut.signal,
        });
      } catch (error) {
        if (!alive()) return null;
        console.error(
          "[recording] offline pass failed — saving with the live transcript:",
          error,
        );
        store().setProcessingMessage(null);
      }
      if (!alive()) return null;

      this.pendingDurationSeconds = store().durationSeconds;
      if (this.recordedChunks.length > 0) {
        this.cachedWav = this.env.encodeWav(this.recordedChunks);
        store().setPreviewUrl(URL.createObjectURL(this.cachedWav));
      }
      store().setStatus("reviewing");
      this.stopping = false;
      return generation;
    } finally {
      if (budget !== null) clearTimeout(budget);
      if (this.stopPass === cut) this.stopPass = null;
    }
  }

  /** Whether the session of `generation` is still the one waiting under review. */
  private underReview(generation: number): boolean {
    return this.generation === generation && store().status === "reviewing";
  }

  /**
   * Resolves once the main window is forward and the widget hidden, so whatever the user does
   * next (minimising the main window, say) comes after those and is not undone by them.
   */
  async stop(): Promise<void> {
    await this.finishCapture();
    await Promise.all([
      this.showAndFocus(),
      this.env.hideFloater().catch((error: unknown) => {
        console.error("[recording] hiding the floating widget failed:", error);
      }),
    ]);
  }

  async stopAndAutoSave(): Promise<void> {
    // Saves only what its own stop finished: a stop already running (the limit's, a first click)
    // decides what happens to the recording.
    const session = await this.finishCapture();
    if (session !== null && this.underReview(session))
      this.saveInBackground(defaultMeetingTitle());
  }

  /** Ends everything at once and resets the store; nothing is kept. */
  private dropSession(): void {
    this.clearTimers();
    this.mic.stop();
    this.socket?.close();
    const previewUrl = store().previewUrl;
    if (previewUrl) URL.revokeObjectURL(previewUrl);
    store().reset();
    this.cleanup();
  }

  async discard(): Promise<void> {
    const state = store();
    if (state.status === "finalizing") {
      // The recording was already handed to its save, which owns it until it is on disk.
      console.warn("[recording] discard ignored: the recording is being saved");
      return;
    }
    const seconds =
      state.status === "reviewing"
        ? this.pendingDurationSeconds
        : state.durationSeconds;
    this.dropSession();
    try {
      await this.env.hideFloaterIfMainVisible();
    } catch (error) {
      console.error("[recording] hiding the floating widget failed:", error);
    }
    if (seconds > 0) {
      void this.env
        .reportDiscardedTime(seconds)
        .finally(() => this.env.invalidateRecordings());
    }
  }

  /**
   * Sign-out: audio already captured is kept under review (its save asks to sign in again); a
   * session still connecting has no audio yet and ends.
   */
  handleSignOut(): void {
    const status = store().status;
    if (status === "connecting") this.dropSession();
    else if (CAPTURING.has(status)) void this.finishCapture();
    else if (status === "idle") store().reset();
  }

  /**
   * The quit flow's save: a capture is ended (its on-device pass over the last audio gets
   * EXIT_PASS_BUDGET_MS), a stop-time pass already running is cut short (the stretches it did not
   * reach keep the transcript they had), the recording under review is saved, background saves
   * are awaited. Never rejects.
   */
  async saveForExit(): Promise<void> {
    try {
      let status = store().status;
      if (status === "idle") {
        await this.flushPendingSaves();
        return;
      }
      if (status === "stopping") this.stopPass?.abort();
      if (CAPTURING.has(status)) await this.finishCapture({ forExit: true });
      status = await this.settledStatus();
      if (status === "reviewing") await this.save(defaultMeetingTitle());
      await this.flushPendingSaves();
    } catch (error) {
      console.error("[recording] saveForExit failed — exiting anyway:", error);
    }
  }

  /** The status once no stop or save is under way. */
  private settledStatus(): Promise<RecordingStatus> {
    const busy = (s: RecordingStatus) => s === "stopping" || s === "finalizing";
    return new Promise((resolve) => {
      const now = store().status;
      if (!busy(now)) return resolve(now);
      const off = useRecordingStore.subscribe(({ status }) => {
        if (busy(status)) return;
        off();
        resolve(status);
      });
    });
  }

  async notify(title: string, body: string): Promise<void> {
    try {
      await this.env.sendNotification(title, body);
    } catch (error) {
      console.error("[recording] notification failed:", error);
    }
  }

  cleanup(): void {
    this.generation++;
    this.framesFor = null;
    this.unwatchVisibility?.();
    this.unwatchVisibility = null;
    this.socket = null;
    this.recordedChunks = [];
    this.recordedSamples = 0;
    this.unsentRanges = [];
    this.offlineMode = false;
    this.durationTimer = null;
    this.levelTimer = null;
    this.keepAliveTimer = null;
    this.offlineLiveTimer = null;
    this.offlineLiveCursor = 0;
    this.offlineLivePass = null;
    this.offlineLiveSegments = new Set();
    this.meetingId = null;
    this.resuming = false;
    this.stopping = false;
    this.languageCode = "multi";
    this.latestLevel = 0;
    this.pausedAt = 0;
    this.cachedWav = null;
    this.finishing = null;
    this.stopPass = null;
  }

  private async showAndFocus(): Promise<void> {
    try {
      await this.env.showAndFocusWindow();
    } catch (error) {
      console.error("[recording] could not bring the window forward:", error);
    }
  }

  private bringWindowForward(): Promise<void> {
    return this.showAndFocus();
  }

  // ---- on-device transcription ----------------------------------------------------------------

  async enableOfflineTranscription(): Promise<boolean> {
    const generation = this.generation;
    try {
      await this.env.warmupOfflineModel();
      if (this.generation === generation) {
        store().setTranscriptNotice(OFFLINE_MODE_NOTICE);
      }
      return true;
    } catch (error) {
      console.error(
        "[recording] offline transcription model unavailable:",
        error,
      );
      if (this.generation === generation) {
        store().setTranscriptNotice(ENGINE_UNAVAILABLE_NOTICE);
      }
      return false;
    }
  }

  markUnsent(first: number, end: number): void {
    markUnsent(this.unsentRanges, first, end);
  }

  sliceSamples(start: number, end: number): Int16Array[] {
    return sliceSamples(this.recordedChunks, start, end);
  }

  async transcribeRangeOffline(
    range: SampleRange,
  ): Promise<TranscriptSegment[]> {
    const wav = this.env.encodeWav(this.sliceSamples(range.start, range.end));
    const bytes = new Uint8Array(await wav.arrayBuffer());
    const result = await this.env.transcribeOffline(bytes, {
      offsetSeconds: range.start / SAMPLES_PER_SECOND,
      prompt: OFFLINE_PROMPT,
    });
    return result.segments;
  }

  startOfflineLivePasses(): void {
    this.offlineLiveTimer = clearTimer(this.offlineLiveTimer);
    this.offlineLiveTimer = setInterval(() => {
      if (store().status !== "recording" || this.offlineLivePass !== null) {
        return;
      }
      const first = this.offlineLiveCursor;
      const end = this.recordedSamples;
      if (end - first < MIN_PASS_SAMPLES) return;
      const pass = this.runOfflineLivePass(first, end).finally(() => {
        if (this.offlineLivePass === pass) this.offlineLivePass = null;
      });
      this.offlineLivePass = pass;
    }, OFFLINE_PASS_INTERVAL_MS);
  }

  async runOfflineLivePass(first: number, end: number): Promise<void> {
    const generation = this.generation;
    try {
      const segments = await this.transcribeRangeOffline({ start: first, end });
      if (this.generation !== generation) return;
      this.offlineLiveCursor = end;
      for (const segment of segments) {
        this.offlineLiveSegments.add(segment);
        store().appendFinal(segment.text, segment);
      }
    } catch (error) {
      console.warn(
        "[recording] offline live pass failed (will retry next tick):",
        error,
      );
    }
  }

  splitRangeAtQuietPoints(range: SampleRange): SampleRange[] {
    return splitRangeAtQuietPoints(range, (s, e) => this.sliceSamples(s, e));
  }

  /**
   * The stop-time pass. `generation` is the session it works for: once that session has ended,
   * nothing more of it reaches the store. Aborting `cut` stops it at once: the pieces not done
   * count as failed, so the transcript there stays as it was.
   */
  async transcribeUncoveredAudio({
    tailOnly = false,
    generation = this.generation,
    cut,
  }: {
    tailOnly?: boolean;
    generation?: number;
    cut?: AbortSignal;
  } = {}): Promise<void> {
    const alive = () => this.generation === generation;
    const cutShort = cut ? whenCut(cut) : null;
    const unlessCut = <T>(work: Promise<T>): Promise<T | typeof CUT> =>
      cutShort ? Promise.race([work, cutShort]) : work;

    if (this.offlineLivePass)
      await unlessCut(this.offlineLivePass.catch(() => {}));
    if (!alive()) return;
    let ranges: SampleRange[];
    if (tailOnly) {
      if (!this.offlineMode) return;
      ranges = [{ start: this.offlineLiveCursor, end: this.recordedSamples }];
    } else {
      ranges = this.unsentRanges;
    }
    const kept = ranges.filter(
      (r) => r.end - r.start >= MIN_STOP_RANGE_SAMPLES,
    );
    if (kept.length === 0 || cut?.aborted) return;

    if (!this.offlineMode) {
      try {
        if ((await unlessCut(this.env.warmupOfflineModel())) === CUT) return;
      } catch (error) {
        if (alive())
          console.error(
            "[recording] offline model unavailable for the gap after the socket dropped:",
            error,
          );
        return;
      }
      if (!alive()) return;
    }

    const pieces = kept.flatMap((r) => this.splitRangeAtQuietPoints(r));
    const fresh: TranscriptSegment[] = [];
    const failed: SampleRange[] = [];
    let reached = 0;
    for (const [index, piece] of pieces.entries()) {
      if (cut?.aborted) break;
      store().setProcessingMessage(processingCaption(index, pieces.length));
      try {
        const segments = await unlessCut(this.transcribeRangeOffline(piece));
        if (!alive()) return;
        if (segments === CUT) break;
        fresh.push(...segments);
      } catch (error) {
        if (!alive()) return;
        failed.push(piece);
        console.error(
          "[recording] offline pass failed for a piece of the recording:",
          error,
        );
      }
      reached = index + 1;
    }
    if (reached < pieces.length) {
      console.warn(
        `[recording] quitting: the on-device pass stopped after ${reached} of ${pieces.length} pieces; the rest keeps its transcript`,
      );
      failed.push(...pieces.slice(reached));
    }
    store().setProcessingMessage(null);

    if (tailOnly) {
      for (const segment of fresh) {
        this.offlineLiveSegments.add(segment);
        store().appendFinal(segment.text, segment);
      }
      return;
    }
    const merged = mergeStopTimeSegments(
      store().segments,
      this.offlineLiveSegments,
      failed,
      fresh,
    );
    this.offlineLiveSegments = new Set();
    store().replaceSegments(merged);
  }
}
