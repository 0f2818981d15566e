import axios, {
  type AxiosRequestConfig,
  type InternalAxiosRequestConfig,
} from "axios";
import { API_BASE_URL } from "../buildConfig";
import {
  isStillCurrent,
  requireCurrent,
  SessionEndedError,
  type BoundSession,
} from "./boundSession";
import { serviceSession } from "./serviceSession";
import { handleStorageFull } from "./storageFull";
import { signOutAfterUnauthorized } from "./unauthorized";

export { API_BASE_URL };

declare module "axios" {
  interface AxiosRequestConfig {
    /**
     * The session the call is made for: it goes with that session's token and only while that
     * session is current, and a failure answered after it ended is `SessionEndedError`.
     */
    boundSession?: BoundSession;
  }
}

// The token a request went out with, so that a late 401 is matched to the session it belongs to.
const sentTokens = new WeakMap<InternalAxiosRequestConfig, string | null>();

/**
 * The longest any call may wait for its answer unless it sets its own time-out: a connection that
 * dies without a reset must not leave a call (and the queue run or screen waiting on it) pending for
 * ever. Above the longest bound a call sets itself (the translation, 180 s); large uploads go through
 * the shell's fetch, which has a bound of its own.
 */
export const API_TIMEOUT_MS = 300_000;

/** The one HTTP client of the service's REST API. */
export const apiClient = axios.create({
  baseURL: API_BASE_URL,
  timeout: API_TIMEOUT_MS,
});

apiClient.interceptors.request.use((config) => {
  const bound = config.boundSession;
  if (bound) requireCurrent(bound);
  const token = bound ? bound.token : serviceSession().token();
  if (token) config.headers.set("Authorization", `Bearer ${token}`);
  sentTokens.set(config, token ?? null);
  return config;
});

apiClient.interceptors.response.use(
  (response) => response,
  (error: unknown) => {
    const config = axios.isAxiosError(error) ? error.config : undefined;
    const response = axios.isAxiosError(error) ? error.response : undefined;
    const bound = config?.boundSession;
    const stillCurrent = !bound || isStillCurrent(bound);
    if (response?.status === 401)
      signOutAfterUnauthorized(
        config ? (sentTokens.get(config) ?? null) : null,
      );
    if (!stillCurrent) return Promise.reject(new SessionEndedError());
    handleStorageFull(response?.status, response?.data);
    return Promise.reject(error);
  },
);

/**
 * The request settings of a call made for `bound`, to spread after the call's other arguments;
 * none for a call made for the session current when it is sent.
 */
export function madeFor(bound?: BoundSession): [] | [AxiosRequestConfig] {
  return bound ? [{ boundSession: bound }] : [];
}
