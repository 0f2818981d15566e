// The answers the service can give to the registration of a recording kept on this computer
// (POST /database/upload), as stand-in fault rules, with what each means for the recording.
import type { FaultRuleInput } from "../../../tests/service/client";

export interface RegistrationAnswer {
  name: string;
  /** The stand-in's answer (the test adds the path and how many times). */
  answer: Omit<FaultRuleInput, "path" | "times"> & { status: number };
  /**
   * null: the service cannot take it now, so the recording stays queued; otherwise the service
   * refuses it and this is the text the user is shown.
   */
  refusal: string | null;
}

export const REGISTRATION_ANSWERS: readonly RegistrationAnswer[] = [
  {
    name: "503 with JSON (maintenance)",
    answer: { status: 503, message: "Down for maintenance" },
    refusal: null,
  },
  {
    name: "500 with JSON (its error handler)",
    answer: { status: 500, errorCode: "INTERNAL_SERVER_ERROR" },
    refusal: null,
  },
  {
    name: "429 (rate limit)",
    answer: { status: 429, errorCode: "RATE_LIMIT_EXCEEDED" },
    refusal: null,
  },
  {
    name: "408 (timeout)",
    answer: { status: 408, errorCode: "TIMEOUT" },
    refusal: null,
  },
  {
    name: "502 with a gateway's HTML page",
    answer: { status: 502, text: "<html><body>Bad Gateway</body></html>" },
    refusal: null,
  },
  {
    name: "400 with JSON",
    answer: { status: 400, details: "Recording metadata is invalid." },
    refusal: "Recording metadata is invalid.",
  },
  {
    name: "409 with JSON",
    answer: { status: 409, details: "The recording conflicts with another." },
    refusal: "The recording conflicts with another.",
  },
];
