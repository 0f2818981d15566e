import { OtpBook } from "../auth/otp";
import type { JsonObject } from "../core/http";
import type {
  DriveProvider,
  Organisation,
  OtpPurpose,
  UserAccount,
} from "./model";
import {
  DEFAULT_MAX_RECORDING_MINUTES,
  DEFAULT_RECORDING_WARNING_MINUTES,
} from "./model";
import { seedAccounts, type Seed } from "./seeds";
import { RecordingBook } from "../recordings/book";

/** A transcript index made by the assistant's create-vector-db call. */
export interface AgentCollection {
  userId: number;
  lines: string[];
}

export interface MailEntry {
  to: string;
  purpose: OtpPurpose;
  code: string;
  sentAt: string;
}

export interface PendingRegistration {
  email: string;
  name: string;
}

interface DriveConsent {
  userId: number;
  provider: DriveProvider;
  expiresAt: number;
}

export const DRIVE_CONSENT_TTL_MS = 10 * 60 * 1000;
const MAILBOX_LIMIT = 500;

/** Lower-case, trimmed form under which accounts and codes are kept. */
export function normaliseEmail(email: string): string {
  return email.trim().toLowerCase();
}

/** All the service's data, in memory. `reset` brings back the seeded start. */
export class ServiceState {
  readonly users = new Map<number, UserAccount>();
  readonly organisations = new Map<string, Organisation>();
  readonly registrations = new Map<string, PendingRegistration>();
  readonly otp: OtpBook;
  readonly recordings = new RecordingBook();
  readonly agentCollections = new Map<string, AgentCollection>();
  mailbox: MailEntry[] = [];
  /** Messages sent through the contact form, oldest first. */
  contactMessages: JsonObject[] = [];
  /** Bumped by every reset; tokens of an earlier generation are refused. */
  generation = 1;
  private nextUserId = 1;
  private nextOrgNumber = 1;
  private readonly consents = new Map<string, DriveConsent>();

  constructor(readonly now: () => number = Date.now) {
    this.otp = new OtpBook(now);
    this.seed(seedAccounts());
  }

  reset(): void {
    this.users.clear();
    this.organisations.clear();
    this.registrations.clear();
    this.consents.clear();
    this.otp.clear();
    this.recordings.clear();
    this.agentCollections.clear();
    this.mailbox = [];
    this.contactMessages = [];
    this.generation += 1;
    this.nextUserId = 1;
    this.nextOrgNumber = 1;
    this.seed(seedAccounts());
  }

  findByEmail(email: string): UserAccount | undefined {
    const wanted = normaliseEmail(email);
    for (const user of this.users.values())
      if (user.email === wanted) return user;
    return undefined;
  }

  organisationOf(user: UserAccount): Organisation | undefined {
    return user.organisationId === null
      ? undefined
      : this.organisations.get(user.organisationId);
  }

  createUser(
    fields: { email: string; name: string } & Partial<UserAccount>,
  ): UserAccount {
    const id = fields.id ?? this.nextUserId;
    this.nextUserId = Math.max(this.nextUserId, id + 1);
    const user: UserAccount = {
      plan: "free",
      organisationId: null,
      isOrgAdmin: false,
      maxRecordingMinutes: DEFAULT_MAX_RECORDING_MINUTES,
      recordingWarningMinutes: DEFAULT_RECORDING_WARNING_MINUTES,
      firstSignInPending: true,
      profilePicUrl: null,
      termsAcceptedAt: null,
      createdAt: new Date(this.now()).toISOString(),
      emailNotifications: true,
      drives: { google: false, onedrive: false },
      policyOverride: null,
      recordOverrides: {},
      ...fields,
      id,
      email: normaliseEmail(fields.email),
    };
    this.users.set(id, user);
    return user;
  }

  createOrganisation(
    fields: Partial<Organisation> & { name: string },
  ): Organisation {
    let id = fields.id;
    while (
      id === undefined ||
      (fields.id === undefined && this.organisations.has(id))
    ) {
      id = `org-${this.nextOrgNumber++}`;
    }
    const org: Organisation = {
      maxUsers: 5,
      storage: "none",
      requiresOwnS3: false,
      mustUseCloud: true,
      storageLabel: null,
      ...fields,
      id,
    };
    this.organisations.set(id, org);
    return org;
  }

  sendCode(email: string, purpose: OtpPurpose): MailEntry {
    const code = this.otp.issue(email, purpose);
    const entry: MailEntry = {
      to: email,
      purpose,
      code,
      sentAt: new Date(this.now()).toISOString(),
    };
    this.mailbox.push(entry);
    if (this.mailbox.length > MAILBOX_LIMIT)
      this.mailbox.splice(0, this.mailbox.length - MAILBOX_LIMIT);
    return entry;
  }

  /** Opens a one-time consent for connecting a drive and answers its key. */
  openDriveConsent(key: string, userId: number, provider: DriveProvider): void {
    this.consents.set(key, {
      userId,
      provider,
      expiresAt: this.now() + DRIVE_CONSENT_TTL_MS,
    });
  }

  /** Uses up a consent key: connects the drive and answers what was connected, or null. */
  completeDriveConsent(
    key: string,
  ): { user: UserAccount; provider: DriveProvider } | null {
    const consent = this.consents.get(key);
    if (!consent) return null;
    this.consents.delete(key);
    if (this.now() > consent.expiresAt) return null;
    const user = this.users.get(consent.userId);
    if (!user) return null;
    user.drives[consent.provider] = true;
    return { user, provider: consent.provider };
  }

  private seed(seed: Seed): void {
    for (const org of seed.organisations) this.createOrganisation({ ...org });
    for (const user of seed.users) {
      this.createUser({
        ...user,
        drives: { google: false, onedrive: false, ...user.drives },
      });
    }
  }
}
