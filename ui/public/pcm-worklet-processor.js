// the AudioWorklet processor comes with the recording pages
