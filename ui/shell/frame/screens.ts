import { lazy, type ComponentType } from "react";
import { blankScreens, type ScreenTable } from "./routes";

/** A screen whose code is loaded, as a chunk of its own, the first time its route is drawn. */
function lazyScreen<M>(
  load: () => Promise<M>,
  pick: (module: M) => ComponentType,
): ComponentType {
  return lazy(async () => ({ default: pick(await load()) }));
}

/**
 * The screens of the route table. Each one is split off, so a window loads only the screens it
 * draws. To wire one in:
 *   SettingsScreen: lazyScreen(() => import("../settings/SettingsScreen"), (m) => m.SettingsScreen),
 */
export const appScreens: ScreenTable = {
  ...blankScreens,
  LoginScreen: lazyScreen(
    () => import("../../session/signin/LoginScreen"),
    (m) => m.LoginScreen,
  ),
  RegisterScreen: lazyScreen(
    () => import("../../session/signin/RegisterScreen"),
    (m) => m.RegisterScreen,
  ),
  HomeScreen: lazyScreen(
    () => import("../home/HomeScreen"),
    (m) => m.HomeScreen,
  ),
  MyRecordingsScreen: lazyScreen(
    () => import("../../library/recordings/MyRecordingsScreen"),
    (m) => m.MyRecordingsScreen,
  ),
  RecordingDetailsScreen: lazyScreen(
    () => import("../../library/details/RecordingDetailsScreen"),
    (m) => m.RecordingDetailsScreen,
  ),
  SharedRecordingScreen: lazyScreen(
    () => import("../../library/sharing/SharedRecordingScreen"),
    (m) => m.SharedRecordingScreen,
  ),
  ActionItemsScreen: lazyScreen(
    () => import("../../library/actionItems/ActionItemsScreen"),
    (m) => m.ActionItemsScreen,
  ),
  SettingsScreen: lazyScreen(
    () => import("../settings/SettingsScreen"),
    (m) => m.SettingsScreen,
  ),
  AccountScreen: lazyScreen(
    () => import("../../session/account/AccountScreen"),
    (m) => m.AccountScreen,
  ),
  AboutScreen: lazyScreen(
    () => import("../../session/info/AboutScreen"),
    (m) => m.AboutScreen,
  ),
  FaqScreen: lazyScreen(
    () => import("../../session/info/FaqScreen"),
    (m) => m.FaqScreen,
  ),
  PrivacyPolicyScreen: lazyScreen(
    () => import("../../session/info/PrivacyPolicyScreen"),
    (m) => m.PrivacyPolicyScreen,
  ),
  TermsOfServiceScreen: lazyScreen(
    () => import("../../session/info/TermsOfServiceScreen"),
    (m) => m.TermsOfServiceScreen,
  ),
  ContactUsScreen: lazyScreen(
    () => import("../../session/info/ContactUsScreen"),
    (m) => m.ContactUsScreen,
  ),
  UserModeScreen: lazyScreen(
    () => import("../../session/info/UserModeScreen"),
    (m) => m.UserModeScreen,
  ),
  RecordingScreen: lazyScreen(
    () => import("../../recording/screen/RecordingScreen"),
    (m) => m.RecordingScreen,
  ),
  FloaterWidget: lazyScreen(
    () => import("../floater/FloaterWidget"),
    (m) => m.FloaterWidget,
  ),
};
