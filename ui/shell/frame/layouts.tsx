import { Outlet, useLocation } from "react-router-dom";
import { BottomNav } from "./BottomNav";

/** Screens with the bottom navigation bar; Home lays itself out to fit, so it does not scroll. */
export function MainLayout() {
  const { pathname } = useLocation();
  return (
    <div className="flex h-screen flex-col bg-app-bg text-app-text">
      <div
        className={`flex-1 p-6 ${pathname === "/" ? "overflow-hidden" : "overflow-auto"}`}
      >
        <Outlet />
      </div>
      <BottomNav />
    </div>
  );
}

export function PlainLayout() {
  return (
    <div className="flex h-screen flex-col bg-app-bg text-app-text">
      <div className="flex-1 overflow-auto p-6">
        <Outlet />
      </div>
    </div>
  );
}
