import { apiClient } from "../api/apiClient";
import { unwrapEnvelope } from "../api/envelope";
import type { OtpPurpose, UserData } from "./userData";

export interface VerifyOtpAnswer {
  token: string;
  user: UserData;
}

export interface AcceptTermsAnswer {
  tandc: boolean;
  tandc_ts: string | null;
}

/** Asks the service to e-mail a sign-in code. */
export async function requestLogin(email: string): Promise<unknown> {
  const response = await apiClient.post("/database/login", { email });
  return unwrapEnvelope(response.data);
}

/** Creates an account; the service e-mails a code to confirm it. */
export async function registerAccount(
  name: string,
  email: string,
): Promise<unknown> {
  const response = await apiClient.post("/database/register", { name, email });
  return unwrapEnvelope(response.data);
}

export async function resendOtp(
  email: string,
  purpose: OtpPurpose,
): Promise<void> {
  await apiClient.post("/auth/resend-otp", { email, purpose });
}

export async function verifyOtp(
  email: string,
  code: string,
  purpose: OtpPurpose,
): Promise<VerifyOtpAnswer> {
  const response = await apiClient.post("/auth/verify-otp", {
    email,
    otp_code: code,
    purpose,
  });
  return unwrapEnvelope<VerifyOtpAnswer>(response.data);
}

/** The signed-in user's record (the answer is wrapped twice). */
export async function fetchUserData(timeoutMs?: number): Promise<UserData> {
  const response = await apiClient.get(
    "/table/user_data",
    timeoutMs !== undefined ? { timeout: timeoutMs } : {},
  );
  return unwrapEnvelope<UserData>(unwrapEnvelope(response.data));
}

export async function acceptTerms(): Promise<AcceptTermsAnswer> {
  const response = await apiClient.post("/database/accept-tandc", {});
  return unwrapEnvelope<AcceptTermsAnswer>(response.data);
}
