import { Check, X } from "lucide-react";
import type { UserModeKey } from "./constants";
import { Spinner } from "../../common/components/Spinner";
import { userModeSubtitle, type UserModeOption } from "./userModes";

export interface UserModeSheetProps {
  visible: boolean;
  variant: "picker" | "onboarding";
  options: UserModeOption[];
  selected: UserModeKey | null;
  onSelect: (key: UserModeKey) => void;
  onClose?: () => void;
  onContinue?: () => void;
  submitting?: boolean;
  intro: string;
  onContactUs?: () => void;
}

/** Chooses Individual or Enterprise; the onboarding variant cannot be dismissed. */
export function UserModeSheet({
  visible,
  variant,
  options,
  selected,
  onSelect,
  onClose,
  onContinue,
  submitting = false,
  intro,
  onContactUs,
}: UserModeSheetProps) {
  if (!visible) return null;
  const picker = variant === "picker";
  const enterprise = options.find((o) => o.key === "enterprise");
  return (
    <div
      data-testid="user-mode-overlay"
      className="fixed inset-0 z-50 flex items-end justify-center bg-black/50 sm:items-center"
      onClick={() => picker && onClose?.()}
    >
      <div
        role="dialog"
        aria-label="Choose User Mode"
        className="max-h-[90vh] w-full overflow-y-auto rounded-t-2xl bg-app-card p-6 sm:max-w-lg sm:rounded-2xl"
        onClick={(e) => e.stopPropagation()}
      >
        <div className="mb-2 flex items-center justify-between">
          <h2 className="text-lg font-semibold text-app-text">
            Choose User Mode
          </h2>
          {picker && (
            <button
              type="button"
              aria-label="Close"
              className="rounded p-1 hover:bg-app-hover"
              onClick={onClose}
            >
              <X size={20} />
            </button>
          )}
        </div>
        <p className="mb-4 text-sm text-app-text-secondary">{intro}</p>
        <div role="radiogroup" className="flex flex-col gap-3">
          {options.map((option) => {
            const isSelected = option.key === selected;
            return (
              <button
                key={option.key}
                type="button"
                role="radio"
                aria-checked={isSelected}
                disabled={submitting}
                className={`rounded-xl border-2 p-4 text-left ${isSelected ? "border-app-primary" : "border-app-border"}`}
                onClick={() => onSelect(option.key)}
              >
                <div className="flex items-center justify-between">
                  <div>
                    <div className="font-semibold text-app-text">
                      {option.name}
                    </div>
                    <div className="text-xs text-app-text-secondary">
                      {userModeSubtitle(option.maxUsers)}
                    </div>
                  </div>
                  <span
                    className={`h-4 w-4 rounded-full border-2 ${isSelected ? "border-app-primary bg-app-primary" : "border-app-border"}`}
                  />
                </div>
                <hr className="my-3 border-app-border" />
                <ul className="flex flex-col gap-1 text-sm text-app-text">
                  {option.features.map((feature) => (
                    <li key={feature} className="flex items-center gap-2">
                      <Check size={14} className="text-app-primary" />
                      {feature}
                    </li>
                  ))}
                </ul>
              </button>
            );
          })}
        </div>
        {!picker && (
          <>
            <button
              type="button"
              className="mt-5 flex w-full items-center justify-center gap-2 rounded-lg bg-app-primary px-4 py-2.5 font-semibold text-white hover:bg-app-primary-dark disabled:opacity-60"
              disabled={!selected || submitting}
              onClick={onContinue}
            >
              {submitting && <Spinner />}
              Continue
            </button>
            {selected === "enterprise" && enterprise && (
              <p className="mt-3 text-center text-sm text-app-text-secondary">
                Need more than {enterprise.maxUsers} users?{" "}
                <button
                  type="button"
                  className="font-medium text-app-primary disabled:opacity-60"
                  disabled={!onContactUs}
                  onClick={onContactUs}
                >
                  Contact Us
                </button>
              </p>
            )}
          </>
        )}
      </div>
    </div>
  );
}
