/**
 * Help for a refused microphone on Linux: desktops have no common address for their privacy or
 * sound settings, so the hint names what to check and the audio server that provides the device.
 */
export function MicrophoneHelp() {
  return (
    <p
      data-testid="microphone-help"
      className="text-sm text-app-text-secondary"
    >
      Check that a microphone is <strong>connected and not muted</strong> in
      your desktop&apos;s sound settings (the{" "}
      <strong>PulseAudio or PipeWire</strong> sound server provides it), then
      press Start Recording again.
    </p>
  );
}
