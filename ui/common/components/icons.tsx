// The program's own drawn icons; every other icon comes from lucide-react.

interface SizeProps {
  size?: number;
  className?: string;
}

interface ColourProps extends SizeProps {
  color?: string;
}

function lineProps(size: number, className?: string) {
  return {
    width: size,
    height: size,
    viewBox: "0 0 24 24",
    fill: "none",
    stroke: "currentColor",
    strokeWidth: 2,
    strokeLinecap: "round" as const,
    strokeLinejoin: "round" as const,
    className,
    "aria-hidden": true,
  };
}

export function MailIcon({ size = 48, className }: SizeProps) {
  return (
    <svg {...lineProps(size, className)}>
      <rect x="2" y="4" width="20" height="16" rx="2" />
      <path d="m22 7-10 6L2 7" />
    </svg>
  );
}

export function BackArrowIcon({ size = 24, className }: SizeProps) {
  return (
    <svg {...lineProps(size, className)}>
      <path d="M19 12H5" />
      <path d="m12 19-7-7 7-7" />
    </svg>
  );
}

export function CheckCircleIcon({ size = 20, className }: SizeProps) {
  return (
    <svg {...lineProps(size, className)}>
      <path d="M22 11.08V12a10 10 0 1 1-5.93-9.14" />
      <path d="m9 11 3 3L22 4" />
    </svg>
  );
}

export function InfoIcon({ size = 16, className }: SizeProps) {
  return (
    <svg {...lineProps(size, className)}>
      <circle cx="12" cy="12" r="10" />
      <path d="M12 16v-4" />
      <path d="M12 8h.01" />
    </svg>
  );
}

export function GoogleIcon({ size = 18, className }: SizeProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 48 48"
      className={className}
      aria-hidden
    >
      <path
        fill="#4285F4"
        d="M45.1 24.5c0-1.6-.1-3.1-.4-4.5H24v8.5h11.8c-.5 2.8-2.1 5.1-4.4 6.7v5.6h7.1c4.2-3.9 6.6-9.6 6.6-16.3z"
      />
      <path
        fill="#34A853"
        d="M24 46c5.9 0 10.9-2 14.5-5.3l-7.1-5.6c-2 1.3-4.5 2.1-7.4 2.1-5.7 0-10.6-3.9-12.3-9.1H4.4v5.7C8 41.1 15.4 46 24 46z"
      />
      <path
        fill="#FBBC05"
        d="M11.7 28.1c-.4-1.3-.7-2.7-.7-4.1s.3-2.8.7-4.1v-5.7H4.4C2.9 17.2 2 20.5 2 24s.9 6.8 2.4 9.8l7.3-5.7z"
      />
      <path
        fill="#EA4335"
        d="M24 10.8c3.2 0 6.1 1.1 8.4 3.3l6.3-6.3C34.9 4.2 29.9 2 24 2 15.4 2 8 6.9 4.4 14.2l7.3 5.7c1.7-5.2 6.6-9.1 12.3-9.1z"
      />
    </svg>
  );
}

export function LanguageIcon({
  size = 16,
  color = "#3064C5",
  className,
}: ColourProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 16 16"
      fill={color}
      className={className}
      aria-hidden
    >
      <path d="M4.5 1h1v1.5H9v1H7.9c-.3 1.4-1 2.7-1.9 3.7.6.5 1.3.9 2 1.2l-.4.9c-.8-.3-1.6-.8-2.3-1.4-.8.6-1.7 1.1-2.7 1.4l-.3-1c.9-.3 1.6-.7 2.3-1.2C3.8 6.4 3.2 5.5 2.8 4.6l.9-.4c.3.8.8 1.5 1.3 2.1.7-.8 1.3-1.8 1.5-2.8H1v-1h3.5V1zm6.3 5h1.2l3 9h-1.1l-.8-2.5H9.7L8.9 15H7.8l3-9zm-.8 5.5h2.5L11.3 7.6 10 11.5z" />
    </svg>
  );
}

export function CrownIcon({
  size = 16,
  color = "#FFFFFF",
  className,
}: ColourProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill={color}
      className={className}
      aria-hidden
    >
      <path d="M2 7l5 4 5-7 5 7 5-4-2 12H4L2 7zm2 14h16v2H4v-2z" />
    </svg>
  );
}

export function TranslateIcon({
  size = 17,
  color = "#9CA3AF",
  className,
}: ColourProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill={color}
      className={className}
      aria-hidden
    >
      <path d="M12.9 15.1l-2.5-2.5.03-.03A17.5 17.5 0 0 0 14.1 6H17V4h-7V2H8v2H1v2h11.2c-.7 2-1.7 3.8-3.2 5.4-1-1.1-1.8-2.3-2.4-3.4h-2c.7 1.6 1.7 3.2 3 4.6l-5.1 5 1.4 1.4 5-5 3.1 3.1.9-2zM18.5 10h-2L12 22h2l1.1-3h4.8l1.1 3h2l-4.5-12zm-2.6 7l1.6-4.3 1.6 4.3h-3.2z" />
    </svg>
  );
}
