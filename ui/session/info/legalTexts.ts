import type { LegalEntry } from "./LegalDocument";

const CONTACT =
  "Brennix\nFor questions about these documents, write to us through the Contact Us page of the app.";

export const PRIVACY_POLICY: readonly LegalEntry[] = [
  {
    heading: "1. Introduction",
    body: "This policy explains how Brennix handles information when you use TavroNotes, the desktop meeting recorder.",
  },
  {
    heading: "2. Information We Collect",
    body: "We collect only what the service needs to work for you.",
  },
  {
    heading: "2.1 Account Information",
    body: "Your name, e-mail address and, if you add one, your profile picture.",
  },
  {
    heading: "2.2 Audio Recordings",
    body: "Recordings are made only when you start them. They are saved on your device or in the storage you choose.",
  },
  {
    heading: "2.3 Transcription and AI Processing",
    body: "Audio may be sent to our transcription and AI providers to produce transcripts, summaries and action items.\nWhen the live service is unavailable, transcription runs on your computer.",
  },
  {
    heading: "2.4 Ask Tavro Feature",
    body: "Questions you ask about a recording are processed together with that recording's transcript to produce an answer.",
  },
  {
    heading: "3. Data Storage",
    body: "Recordings stay where you save them: this device, your Google Drive, your OneDrive or your organization's storage.",
  },
  {
    heading: "4. Data Retention",
    body: "We keep your data while your account exists. Deleting a recording or your account removes it from our systems.",
  },
  {
    heading: "5. Data Sharing",
    body: "We do not sell your data. Recordings are shared only through the links you create.",
  },
  {
    heading: "6. Security",
    body: "Data is encrypted in transit; your session is kept in your system's credential store.",
  },
  {
    heading: "7. User Rights",
    body: "You may access, correct, export or delete your data at any time.",
  },
  {
    heading: "8. Children's Privacy",
    body: "TavroNotes is not meant for children under 16.",
  },
  {
    heading: "9. International Use",
    body: "Your data may be processed in countries other than your own, with the same protections.",
  },
  {
    heading: "10. Changes to This Policy",
    body: "We will tell you in the app before changes take effect.",
  },
  { heading: "11. Contact Information", body: CONTACT },
];

export const TERMS_OF_SERVICE: readonly LegalEntry[] = [
  {
    heading: "1. Acceptance of Terms",
    body: "By using TavroNotes, provided by Brennix, you accept these terms.",
  },
  {
    heading: "2. Description of Service",
    body: "TavroNotes records meetings, transcribes them and produces summaries, action items and answers about them.",
  },
  {
    heading: "3. User Responsibilities",
    body: "You are responsible for informing meeting participants and obtaining any consent the law requires before recording.",
  },
  {
    heading: "4. Ownership and Intellectual Property",
    body: "Your recordings and transcripts remain yours. The app and the service remain the property of Brennix.",
  },
  {
    heading: "5. AI Disclaimer",
    body: "Transcripts, summaries and answers are produced automatically and may contain mistakes. Check important details.",
  },
  {
    heading: "6. Subscription and Payments",
    body: "Both user modes are currently free. We will announce any change in advance.",
  },
  {
    heading: "7. Limitation of Liability",
    body: "The service is provided as is, to the extent the law allows.",
  },
  {
    heading: "8. Termination",
    body: "You may delete your account at any time. We may suspend accounts that break these terms.",
  },
  {
    heading: "9. Governing Law",
    body: "These terms are governed by the law of the country where Brennix is registered.",
  },
  {
    heading: "10. Modifications",
    body: "We may change these terms and will tell you in the app before changes take effect.",
  },
  { heading: "11. Contact Information", body: CONTACT },
];
