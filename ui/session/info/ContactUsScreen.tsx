import { useEffect, useState } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { Check, ChevronDown, Mail } from "lucide-react";
import { openUrl } from "../../native/opener";
import { AlertDialog } from "../../common/alerts/AlertDialog";
import { PageHeader } from "../../common/components/PageHeader";
import { describeError } from "../api/errorText";
import { useAuthStore } from "../auth/authStore";
import { SUPPORT_EMAIL } from "../signin/constants";
import {
  FEEDBACK_TYPES,
  isFeedbackType,
  sendContactMessage,
  type FeedbackType,
} from "./contactApi";

function presetFrom(search: string): { type: FeedbackType; message: string } {
  const params = new URLSearchParams(search);
  const type = params.get("feedbackType");
  return {
    type: isFeedbackType(type) ? type : "inquiry",
    message: params.get("message") ?? "",
  };
}

export function ContactUsScreen() {
  const navigate = useNavigate();
  const { search } = useLocation();
  const user = useAuthStore((s) => s.user);
  const [type, setType] = useState<FeedbackType>(() => presetFrom(search).type);
  const [message, setMessage] = useState(() => presetFrom(search).message);
  const [phone, setPhone] = useState("");
  const [listOpen, setListOpen] = useState(false);
  const [validationError, setValidationError] = useState<string | null>(null);
  const [sendError, setSendError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);

  const [lastSearch, setLastSearch] = useState(search);
  useEffect(() => {
    if (search === lastSearch) return;
    setLastSearch(search);
    const preset = presetFrom(search);
    setType(preset.type);
    setMessage(preset.message);
    setValidationError(null);
    setSendError(null);
  }, [search, lastSearch]);

  const submit = async () => {
    if (!message.trim()) {
      setValidationError("Please enter a message.");
      return;
    }
    setValidationError(null);
    setSendError(null);
    setSending(true);
    try {
      await sendContactMessage(user?.name, user?.email, message, type, phone);
      setSent(true);
      setMessage("");
      setPhone("");
      setType("inquiry");
    } catch (failure) {
      setSendError(
        describeError(
          failure,
          "Failed to send message. Please try again later.",
        ),
      );
    } finally {
      setSending(false);
    }
  };

  const selected = FEEDBACK_TYPES.find((t) => t.value === type);
  return (
    <div className="flex flex-col">
      <PageHeader title="Contact Us" />
      <div className="mx-auto flex w-full max-w-[36rem] flex-col gap-4 py-5">
        <button
          type="button"
          onClick={() =>
            void openUrl(`mailto:${SUPPORT_EMAIL}`).catch((e: unknown) =>
              console.warn("[contact] could not open the mail program:", e),
            )
          }
          className="flex items-center gap-3 rounded-2xl border border-app-border bg-app-card p-4 text-left"
        >
          <Mail size={22} color="#E85D4F" />
          <span>
            <span className="block text-[15px] font-semibold text-app-text">
              Email Us
            </span>
            <span className="block text-[13px] text-[#3064C5]">
              {SUPPORT_EMAIL}
            </span>
          </span>
        </button>

        <div className="relative flex flex-col gap-1">
          <span className="text-[14px] font-medium text-app-text">
            Type of feedback<span className="text-[#E53935]"> *</span>
          </span>
          <button
            type="button"
            aria-label="Type of feedback"
            aria-expanded={listOpen}
            disabled={sending}
            onClick={() => setListOpen((o) => !o)}
            className="flex min-h-[44px] items-center justify-between rounded-xl border border-app-border bg-app-card px-3"
          >
            <span>{selected?.label}</span>
            <ChevronDown
              size={18}
              className={
                listOpen
                  ? "rotate-180 transition-transform"
                  : "transition-transform"
              }
            />
          </button>
          {listOpen && (
            <ul
              role="listbox"
              className="absolute top-full z-10 mt-1 w-full rounded-xl border border-app-border bg-white py-1 shadow-lg"
            >
              {FEEDBACK_TYPES.map((t) => (
                <li key={t.value}>
                  <button
                    type="button"
                    role="option"
                    aria-selected={t.value === type}
                    onClick={() => {
                      setType(t.value);
                      setListOpen(false);
                    }}
                    className={`flex w-full items-center justify-between px-3 py-2 text-left ${
                      t.value === type ? "bg-[#FFF5F4] font-bold" : ""
                    }`}
                  >
                    {t.label}
                    {t.value === type && <Check size={16} color="#E85D4F" />}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>

        <label className="flex flex-col gap-1">
          <span className="text-[14px] font-medium text-app-text">
            Phone number
          </span>
          <input
            type="tel"
            placeholder="Optional"
            value={phone}
            disabled={sending}
            onChange={(e) => setPhone(e.target.value)}
            className="min-h-[44px] rounded-xl border border-app-border bg-app-card px-3 outline-none"
          />
        </label>

        <label className="flex flex-col gap-1">
          <span className="text-[14px] font-medium text-app-text">
            Leave us a message<span className="text-[#E53935]"> *</span>
          </span>
          <textarea
            rows={6}
            placeholder="Write your feedback"
            value={message}
            disabled={sending}
            onChange={(e) => {
              setMessage(e.target.value);
              setValidationError(null);
            }}
            className="rounded-xl bg-app-card p-3 outline-none"
            style={{
              border: validationError
                ? "1.5px solid #E53935"
                : "1px solid #e6ddcd",
            }}
          />
          {validationError && (
            <span className="text-[13px] text-[#E53935]">
              {validationError}
            </span>
          )}
        </label>

        {sendError && (
          <p role="alert" className="text-center text-[13px] text-[#E53935]">
            {sendError}
          </p>
        )}

        <button
          type="button"
          disabled={sending}
          onClick={() => void submit()}
          className="min-h-[48px] rounded-2xl font-semibold text-white"
          style={{ background: sending ? "#CCC" : "#ff6b6b" }}
        >
          {sending ? "Sending…" : `Submit ${type}`}
        </button>
      </div>
      {sent && (
        <AlertDialog
          type="success"
          title="Success"
          message="Your message has been sent successfully. We will get back to you soon!"
          buttons={[
            {
              label: "OK",
              style: "primary",
              onClick: () => {
                setSent(false);
                navigate(-1);
              },
            },
          ]}
          onClose={() => setSent(false)}
        />
      )}
    </div>
  );
}
