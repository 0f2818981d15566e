export type EmailCheck = { valid: true } | { valid: false; error: string };

const EMAIL_FORM = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Checks an address as typed (blanks at either end are ignored); the first failing rule wins. */
export function validateEmail(text: string): EmailCheck {
  const email = text.trim();
  if (!email) return { valid: false, error: "Please enter email" };
  const at = email.indexOf("@");
  if (at < 0) return { valid: false, error: "Email is missing '@' symbol" };
  const rest = email.slice(at + 1);
  const secondAt = rest.indexOf("@");
  const domain = secondAt < 0 ? rest : rest.slice(0, secondAt);
  if (!domain || !domain.includes("."))
    return {
      valid: false,
      error: "Email is missing domain extension (e.g. .com)",
    };
  if (!EMAIL_FORM.test(email))
    return { valid: false, error: "Invalid email format" };
  return { valid: true };
}
