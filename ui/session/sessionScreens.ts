import { AccountScreen } from "./account/AccountScreen";
import { AboutScreen } from "./info/AboutScreen";
import { ContactUsScreen } from "./info/ContactUsScreen";
import { FaqScreen } from "./info/FaqScreen";
import { PrivacyPolicyScreen } from "./info/PrivacyPolicyScreen";
import { TermsOfServiceScreen } from "./info/TermsOfServiceScreen";
import { UserModeScreen } from "./info/UserModeScreen";
import { SettingsScreen } from "./settings/SettingsScreen";

/** The account side's screens, by their route table names. */
export const sessionScreens = {
  SettingsScreen,
  AccountScreen,
  AboutScreen,
  FaqScreen,
  PrivacyPolicyScreen,
  TermsOfServiceScreen,
  ContactUsScreen,
  UserModeScreen,
};
