import { Navigate, Outlet } from "react-router-dom";
import { useAuthStore } from "../../session/auth/authStore";

/** Holds screens back until the session is known; sends a signed-out window to "/login". */
export function RequireAuth() {
  const hydrated = useAuthStore((s) => s.hydrated);
  const token = useAuthStore((s) => s.token);
  if (!hydrated) return null;
  if (!token) return <Navigate to="/login" replace />;
  return <Outlet />;
}
