import { LegalDocument } from "./LegalDocument";
import { PRIVACY_POLICY } from "./legalTexts";

export function PrivacyPolicyScreen() {
  return <LegalDocument title="Privacy Policy" entries={PRIVACY_POLICY} />;
}
