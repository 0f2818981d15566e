import { randomInt, timingSafeEqual } from "node:crypto";
import type { OtpPurpose } from "../state/model";

export const OTP_DIGITS = 4;
export const OTP_TTL_MS = 10 * 60 * 1000;
/** Wrong tries after which a code is void; a 4-digit code must not be open to guessing. */
export const OTP_MAX_ATTEMPTS = 5;

export type OtpCheck = "ok" | "wrong" | "expired" | "missing" | "locked";

interface PendingCode {
  code: string;
  expiresAt: number;
  attemptsLeft: number;
}

/** One live code per e-mail address and purpose; a new code replaces the previous one. */
export class OtpBook {
  private readonly codes = new Map<string, PendingCode>();

  constructor(private readonly now: () => number) {}

  issue(email: string, purpose: OtpPurpose): string {
    const code = String(randomInt(0, 10 ** OTP_DIGITS)).padStart(
      OTP_DIGITS,
      "0",
    );
    this.codes.set(key(email, purpose), {
      code,
      expiresAt: this.now() + OTP_TTL_MS,
      attemptsLeft: OTP_MAX_ATTEMPTS,
    });
    return code;
  }

  /** Checks a code; a correct code is used up, a wrong one costs one attempt. */
  check(email: string, purpose: OtpPurpose, code: string): OtpCheck {
    const k = key(email, purpose);
    const pending = this.codes.get(k);
    if (!pending) return "missing";
    if (this.now() > pending.expiresAt) {
      this.codes.delete(k);
      return "expired";
    }
    if (pending.attemptsLeft <= 0) return "locked";
    if (sameCode(pending.code, code)) {
      this.codes.delete(k);
      return "ok";
    }
    pending.attemptsLeft -= 1;
    return pending.attemptsLeft <= 0 ? "locked" : "wrong";
  }

  clear(): void {
    this.codes.clear();
  }
}

function key(email: string, purpose: OtpPurpose): string {
  return `${purpose}\n${email}`;
}

function sameCode(expected: string, given: string): boolean {
  const a = Buffer.from(expected, "utf8");
  const b = Buffer.from(given, "utf8");
  return a.length === b.length && timingSafeEqual(a, b);
}
