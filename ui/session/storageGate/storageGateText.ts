export const STORAGE_GATE_TEXT = {
  title: "Choose Your Organization's Storage",
  finishing: "Finishing setup…",
  notChosen:
    "Storage isn't chosen yet. Open the Enterprise Console to choose it.",
  networkError:
    "Couldn't reach TavroNotes. Check your connection and try again.",
  consoleFailed: "Couldn't open the Enterprise Console. Please try again.",
  chooseStorage: "Choose Storage",
  checkAgain: "Check Again",
  tryAgain: "Try Again",
  logOut: "Log Out",
} as const;
