/** The service's record of the signed-in user; every field it sends is kept. */
export interface UserData {
  id?: string | number;
  email?: string;
  name?: string;
  role?: string | null;
  effective_plan?: string | null;
  organization_id?: string | number | null;
  is_admin?: boolean;
  is_enterprise_admin?: boolean;
  max_users?: number | null;
  max_recording_minutes?: number | null;
  recording_warning_minutes?: number | null;
  storage_setup_required?: boolean;
  console_url?: string | null;
  is_new_user?: boolean;
  profile_pic_url?: string | null;
  tandc?: boolean;
  tandc_ts?: string | null;
  [field: string]: unknown;
}

export type OtpPurpose = "login" | "signup";
