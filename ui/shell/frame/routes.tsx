import type { ComponentType } from "react";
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

/** The route table; there is no catch-all, so an unknown path shows no screen. */
export function AppRoutes({ screens }: { screens: ScreenTable }) {
  const S = screens;
  return (
    <Routes>
      <Route path="/floater" element={<S.FloaterWidget />} />
      <Route path="/login" element={<S.LoginScreen />} />
      <Route path="/register" element={<S.RegisterScreen />} />
      <Route element={<RequireAuth />}>
        <Route element={<MainLayout />}>
          <Route path="/" element={<S.HomeScreen />} />
          <Route path="/settings" element={<S.SettingsScreen />} />
        </Route>
        <Route element={<PlainLayout />}>
          {PLAIN_ROUTES.map(([path, name]) => {
            const Screen = S[name];
            return <Route key={path} path={path} element={<Screen />} />;
          })}
        </Route>
      </Route>
    </Routes>
  );
}
