import { LegalDocument } from "./LegalDocument";
import { TERMS_OF_SERVICE } from "./legalTexts";

export function TermsOfServiceScreen() {
  return <LegalDocument title="Terms of Service" entries={TERMS_OF_SERVICE} />;
}
