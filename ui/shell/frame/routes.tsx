import { Suspense, type ComponentType } from "react";
import { Route, Routes } from "react-router-dom";
import { MainLayout, PlainLayout } from "./layouts";
import { RequireAuth } from "./RequireAuth";

export type ScreenName =
  | "FloaterWidget"
  | "LoginScreen"
  | "RegisterScreen"
  | "HomeScreen"
  | "SettingsScreen"
  | "RecordingScreen"
  | "AccountScreen"
  | "MyRecordingsScreen"
  | "RecordingDetailsScreen"
  | "SharedRecordingScreen"
  | "ActionItemsScreen"
  | "AboutScreen"
  | "FaqScreen"
  | "PrivacyPolicyScreen"
  | "TermsOfServiceScreen"
  | "ContactUsScreen"
  | "UserModeScreen";

export type ScreenTable = Record<ScreenName, ComponentType>;

/** A route whose screen is not wired in yet draws nothing. */
function Blank() {
  return null;
}

export const blankScreens: ScreenTable = {
  FloaterWidget: Blank,
  LoginScreen: Blank,
  RegisterScreen: Blank,
  HomeScreen: Blank,
  SettingsScreen: Blank,
  RecordingScreen: Blank,
  AccountScreen: Blank,
  MyRecordingsScreen: Blank,
  RecordingDetailsScreen: Blank,
  SharedRecordingScreen: Blank,
  ActionItemsScreen: Blank,
  AboutScreen: Blank,
  FaqScreen: Blank,
  PrivacyPolicyScreen: Blank,
  TermsOfServiceScreen: Blank,
  ContactUsScreen: Blank,
  UserModeScreen: Blank,
};

const PLAIN_ROUTES: readonly [string, ScreenName][] = [
  ["/recording", "RecordingScreen"],
  ["/account", "AccountScreen"],
  ["/history", "MyRecordingsScreen"],
  ["/recordings/:id", "RecordingDetailsScreen"],
  ["/shared/:token", "SharedRecordingScreen"],
  ["/action-items", "ActionItemsScreen"],
  ["/about", "AboutScreen"],
  ["/faqs", "FaqScreen"],
  ["/privacy-policy", "PrivacyPolicyScreen"],
  ["/terms-of-service", "TermsOfServiceScreen"],
  ["/contact-us", "ContactUsScreen"],
  ["/payment", "UserModeScreen"],
];

/** Draws a screen; a screen whose code is still loading draws nothing meanwhile, inside its layout. */
function screen(Screen: ComponentType) {
  return (
    <Suspense fallback={null}>
      <Screen />
    </Suspense>
  );
}

/** The route table; there is no catch-all, so an unknown path shows no screen. */
export function AppRoutes({ screens }: { screens: ScreenTable }) {
  const S = screens;
  return (
    <Routes>
      <Route path="/floater" element={screen(S.FloaterWidget)} />
      <Route path="/login" element={screen(S.LoginScreen)} />
      <Route path="/register" element={screen(S.RegisterScreen)} />
      <Route element={<RequireAuth />}>
        <Route element={<MainLayout />}>
          <Route path="/" element={screen(S.HomeScreen)} />
          <Route path="/settings" element={screen(S.SettingsScreen)} />
        </Route>
        <Route element={<PlainLayout />}>
          {PLAIN_ROUTES.map(([path, name]) => (
            <Route key={path} path={path} element={screen(S[name])} />
          ))}
        </Route>
      </Route>
    </Routes>
  );
}
