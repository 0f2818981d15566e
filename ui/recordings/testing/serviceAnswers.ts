// The answers the service can give when a saved recording is handed to it, as stand-in fault
// rules, with what each means for the recording: the registration of a recording kept on this
// computer (POST /database/upload) and the upload of one meant for cloud storage
// (POST /database/cloud/upload).
import type { FaultRuleInput } from "../../../tests/service/client";

export interface ServiceAnswer {
  name: string;
  /** The stand-in's answer (the test adds the path and how many times). */
  answer: Omit<FaultRuleInput, "path" | "times"> & { status: number };
  /** The service cannot take it now: the recording stays queued and is sent by a later run. */
  busy: boolean;
  /** The answer's text: kept in the queued entry, and shown to the user for a refusal. */
  text: string;
}

const BUSY_ANSWERS: readonly ServiceAnswer[] = [
  {
    name: "503 with JSON (maintenance)",
    answer: { status: 503, message: "Down for maintenance" },
    busy: true,
    text: "Down for maintenance",
  },
  {
    name: "429 (rate limit)",
    answer: { status: 429, errorCode: "RATE_LIMIT_EXCEEDED" },
    busy: true,
    text: "Too many requests. Please wait a moment.",
  },
  {
    name: "408 (timeout)",
    answer: { status: 408, errorCode: "TIMEOUT" },
    busy: true,
    text: "The request timed out",
  },
];

export const REGISTRATION_ANSWERS: readonly ServiceAnswer[] = [
  ...BUSY_ANSWERS,
  {
    name: "500 with JSON (its error handler)",
    answer: { status: 500, errorCode: "INTERNAL_SERVER_ERROR" },
    busy: true,
    text: "Internal server error",
  },
  {
    name: "502 with a gateway's HTML page",
    answer: { status: 502, text: "<html><body>Bad Gateway</body></html>" },
    busy: true,
    text: "Request failed with status code 502",
  },
  {
    name: "400 with JSON",
    answer: { status: 400, details: "Recording metadata is invalid." },
    busy: false,
    text: "Recording metadata is invalid.",
  },
  {
    name: "409 with JSON",
    answer: { status: 409, details: "The recording conflicts with another." },
    busy: false,
    text: "The recording conflicts with another.",
  },
];

export const CLOUD_UPLOAD_ANSWERS: readonly ServiceAnswer[] = [
  ...BUSY_ANSWERS,
  {
    name: "400 with JSON",
    answer: { status: 400, details: "Your plan does not allow this." },
    busy: false,
    text: "Your plan does not allow this.",
  },
  {
    name: "402 with JSON",
    answer: { status: 402, details: "Cloud storage is not part of your plan." },
    busy: false,
    text: "Cloud storage is not part of your plan.",
  },
];

export interface PhotoAnswer {
  name: string;
  /** The stand-in's answer to the photo's upload (the test adds the path and how many times). */
  answer: Omit<FaultRuleInput, "path" | "times">;
  /** The service cannot take it now: the photo stays parked, with those after it, for a later run. */
  waits: boolean;
  /** The session was refused: it ends, and the photos go once their user signs in again. */
  signsOut: boolean;
}

/** The answers to the upload of a photo of a recording that is already on the service. */
export const PHOTO_UPLOAD_ANSWERS: readonly PhotoAnswer[] = [
  {
    name: "429 (rate limit)",
    answer: { status: 429, errorCode: "RATE_LIMIT_EXCEEDED" },
    waits: true,
    signsOut: false,
  },
  {
    name: "503 (maintenance)",
    answer: { status: 503, message: "Down for maintenance" },
    waits: true,
    signsOut: false,
  },
  { name: "no answer", answer: { drop: true }, waits: true, signsOut: false },
  {
    name: "401 (session refused)",
    answer: { status: 401 },
    waits: true,
    signsOut: true,
  },
  {
    name: "400 (refused)",
    answer: { status: 400, details: "The file is not an image." },
    waits: false,
    signsOut: false,
  },
];
