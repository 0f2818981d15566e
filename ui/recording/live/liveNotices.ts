export const SOCKET_UNAVAILABLE_NOTICE =
  "Live transcript is unavailable right now. Recording continues — the audio will still be saved.";
export const CONNECTION_LOST_NOTICE =
  "Live transcript connection lost. Recording continues — the rest will be transcribed on this device when you stop.";
export const MULTI_LANGUAGE_NOTICE =
  "Live transcript is running in multi-language mode — the selected language wasn't available.";
