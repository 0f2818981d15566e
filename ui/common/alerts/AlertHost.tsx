import { AlertDialog } from "./AlertDialog";
import { dismissAlert, useAlertStore } from "./alertStore";

/** Shows the oldest queued alert above every other layer; later alerts wait their turn. */
export function AlertHost() {
  const head = useAlertStore((state) => state.queue[0]);
  if (!head) return null;
  return (
    <div className="relative z-[110]" data-testid="alert-host">
      <AlertDialog
        key={head.id}
        type={head.type}
        title={head.title}
        message={head.message}
        onClose={() => dismissAlert(head.id)}
        buttons={head.buttons.map((button) => ({
          label: button.label,
          style: button.style,
          onClick: () => {
            dismissAlert(head.id);
            button.onClick?.();
          },
        }))}
      />
    </div>
  );
}
