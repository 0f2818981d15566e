export type StorageRole = "admin" | "member" | "individual";

export interface StorageCardStatus {
  oneDriveConnected: boolean;
  googleConnected: boolean;
  managedS3Connected: boolean;
  managedIncluded: boolean;
  mustUseManaged: boolean;
}

export const INITIAL_STORAGE_CARD: StorageCardStatus = {
  oneDriveConnected: false,
  googleConnected: false,
  managedS3Connected: false,
  managedIncluded: false,
  mustUseManaged: false,
};

export interface StorageCardView {
  inert: boolean;
  title: string;
  subtitle: string;
  action: string | null;
  highlighted: boolean;
}

/** What Home's storage card says for a role and the connection flags. */
export function storageCardView(
  role: StorageRole,
  s: StorageCardStatus,
): StorageCardView {
  const organisation = role !== "individual";
  const anything =
    s.managedIncluded ||
    s.oneDriveConnected ||
    s.googleConnected ||
    s.managedS3Connected;
  const inert = (organisation && s.managedIncluded) || s.mustUseManaged;

  let title: string;
  if (s.mustUseManaged) title = "Cloud Storage";
  else if (role === "member") title = "Organization Storage";
  else if (role === "admin")
    title = anything ? "Organization Storage" : "Connect Organization Drive";
  else title = s.oneDriveConnected ? "OneDrive" : "Connect Drive";

  let subtitle: string;
  if (organisation) {
    if (s.managedIncluded) subtitle = "TavroDrive is included in your plan";
    else if (anything) subtitle = "Organization cloud storage is connected";
    else if (role === "member")
      subtitle = "Contact your admin to configure storage";
    else subtitle = "Connect cloud storage for your organization";
  } else if (s.mustUseManaged) subtitle = "TavroDrive is included in your plan";
  else if (s.oneDriveConnected) subtitle = "Recordings will be saved here";
  else subtitle = "Connect to save recordings";

  let action: string | null = null;
  if (!inert) {
    if (role === "member") action = "View";
    else if (role === "admin") action = anything ? "Manage" : "Connect";
    else
      action =
        s.oneDriveConnected || s.googleConnected || s.managedS3Connected
          ? "Manage"
          : "Connect";
  }
  const highlighted =
    !inert &&
    ((role === "admin" && !anything) ||
      (role === "individual" && !s.oneDriveConnected));
  return { inert, title, subtitle, action, highlighted };
}

/** "3 recordings waiting to sync", "Syncing 1 recording…". */
export function pendingSyncBadge(count: number, syncing: boolean): string {
  const noun = `recording${count === 1 ? "" : "s"}`;
  return syncing
    ? `Syncing ${count} ${noun}…`
    : `${count} ${noun} waiting to sync`;
}

export function actionItemsLine(
  userLoaded: boolean,
  count: number | null,
): string {
  if (!userLoaded || count === null)
    return "Track what came out of your meetings";
  if (count === 0) return "Nothing pending right now";
  return `${count} pending`;
}

/** The avatar's letter: e-mail first, then the name, else "U". */
export function homeAvatarLetter(
  email: string | null | undefined,
  name: string | null | undefined,
): string {
  return (email || name || "U").charAt(0).toUpperCase();
}
