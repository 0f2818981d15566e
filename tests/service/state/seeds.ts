import type { Organisation, UserAccount } from "./model";

export interface Seed {
  organisations: Organisation[];
  users: Array<
    Partial<UserAccount> & Pick<UserAccount, "id" | "email" | "name">
  >;
}

/** The accounts the stand-in starts with (and returns to on reset); README.md lists them. */
export const SEED_EMAILS = {
  individual: "existing@tavronotes.test",
  termsPending: "terms@tavronotes.test",
  enterpriseAdmin: "admin@acme.test",
  enterpriseMember: "member@acme.test",
  setupAdmin: "setup@globex.test",
} as const;

const SEED_TIME = "2025-01-06T09:00:00.000Z";

export function seedAccounts(): Seed {
  return {
    organisations: [
      {
        id: "org-1",
        name: "Acme",
        maxUsers: 5,
        storage: "managed",
        requiresOwnS3: false,
        mustUseCloud: true,
        storageLabel: null,
      },
      {
        id: "org-2",
        name: "Globex",
        maxUsers: 5,
        storage: "none",
        requiresOwnS3: false,
        mustUseCloud: true,
        storageLabel: null,
      },
    ],
    users: [
      {
        id: 1,
        email: SEED_EMAILS.individual,
        name: "Existing User",
        plan: "free",
        firstSignInPending: false,
        termsAcceptedAt: SEED_TIME,
        createdAt: SEED_TIME,
      },
      {
        id: 2,
        email: SEED_EMAILS.termsPending,
        name: "Terms Pending",
        plan: "free",
        firstSignInPending: false,
        termsAcceptedAt: null,
        createdAt: SEED_TIME,
      },
      {
        id: 3,
        email: SEED_EMAILS.enterpriseAdmin,
        name: "Alex Admin",
        plan: "enterprise",
        organisationId: "org-1",
        isOrgAdmin: true,
        firstSignInPending: false,
        termsAcceptedAt: SEED_TIME,
        createdAt: SEED_TIME,
      },
      {
        id: 4,
        email: SEED_EMAILS.enterpriseMember,
        name: "Morgan Member",
        plan: "enterprise",
        organisationId: "org-1",
        isOrgAdmin: false,
        firstSignInPending: false,
        termsAcceptedAt: SEED_TIME,
        createdAt: SEED_TIME,
      },
      {
        id: 5,
        email: SEED_EMAILS.setupAdmin,
        name: "Sam Setup",
        plan: "enterprise",
        organisationId: "org-2",
        isOrgAdmin: true,
        firstSignInPending: false,
        termsAcceptedAt: SEED_TIME,
        createdAt: SEED_TIME,
      },
    ],
  };
}
