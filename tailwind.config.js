/** @type {import('tailwindcss').Config} */
export default {
  content: ["./ui/index.html", "./ui/**/*.{ts,tsx}"],
  theme: {
    extend: {
      colors: {
        "app-bg": "#f7f2ea",
        "app-card": "#fffcf7",
        "app-text": "#2b2621",
        "app-text-secondary": "#7a7267",
        "app-text-muted": "#a89f90",
        "app-border": "#e6ddcd",
        "app-primary": "#ff6b6b",
        "app-primary-light": "#ff8a8a",
        "app-primary-dark": "#e85d4f",
        "app-hover": "#efe6d8",
      },
      // Home's two window-height steps.
      screens: {
        compact: { raw: "(max-height: 800px)" },
        tight: { raw: "(max-height: 700px)" },
      },
      zIndex: {
        dialog: "50",
        gate: "100",
        alert: "110",
      },
    },
  },
  plugins: [],
};
