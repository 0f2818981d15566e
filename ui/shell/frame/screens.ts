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
 *   SettingsScreen: lazyScreen(() => import("../../session/settings/SettingsScreen"), (m) => m.SettingsScreen),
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
  // Until the Home screen is wired in, "/" shows only the session prompts Home carries.
  HomeScreen: lazyScreen(
    () => import("../../session/signin/SessionPrompts"),
    (m) => m.SessionPrompts,
  ),
};
