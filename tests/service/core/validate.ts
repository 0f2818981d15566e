import {
  badRequest,
  isJsonObject,
  type JsonObject,
  type JsonValue,
} from "./http";

/** A JSON object body, or a 400. */
export function objectBody(body: JsonValue): JsonObject {
  if (!isJsonObject(body))
    throw badRequest("INVALID_REQUEST", "Request body must be a JSON object");
  return body;
}

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const MAX_EMAIL_LENGTH = 254;
const MAX_NAME_LENGTH = 200;

/** The e-mail field of a body, trimmed and lower-cased; 400 when missing or malformed. */
export function emailField(body: JsonObject): string {
  const raw = body.email;
  if (typeof raw !== "string" || raw.trim() === "") {
    throw badRequest("INVALID_EMAIL", "Please enter your email address");
  }
  const email = raw.trim().toLowerCase();
  if (email.length > MAX_EMAIL_LENGTH || !EMAIL_PATTERN.test(email)) {
    throw badRequest("INVALID_EMAIL", "Please enter a valid email address");
  }
  return email;
}

/** A required display name, trimmed; 400 when missing, blank or too long. */
export function nameField(body: JsonObject, key = "name"): string {
  const raw = body[key];
  if (typeof raw !== "string" || raw.trim() === "") {
    throw badRequest("INVALID_NAME", "Please enter your name");
  }
  const name = raw.trim();
  if (name.length > MAX_NAME_LENGTH) {
    throw badRequest(
      "INVALID_NAME",
      `Names are at most ${MAX_NAME_LENGTH} characters long`,
    );
  }
  return name;
}
