import { LogOut } from "lucide-react";
import { AlertDialog } from "../../common/alerts/AlertDialog";

/** "Are you sure you want to log out?" with Cancel and Log Out. */
export function LogOutDialog({
  onCancel,
  onLogOut,
}: {
  onCancel: () => void;
  onLogOut: () => void;
}) {
  return (
    <AlertDialog
      type="error"
      icon={<LogOut size={28} />}
      title="Log Out"
      message="Are you sure you want to log out?"
      buttons={[
        { label: "Cancel", style: "secondary", onClick: onCancel },
        { label: "Log Out", style: "danger", onClick: onLogOut },
      ]}
      onClose={onCancel}
    />
  );
}
