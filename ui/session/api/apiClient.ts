import axios, { type InternalAxiosRequestConfig } from "axios";
import { API_BASE_URL } from "../buildConfig";
import { serviceSession } from "./serviceSession";
import { handleStorageFull } from "./storageFull";
import { signOutAfterUnauthorized } from "./unauthorized";

export { API_BASE_URL };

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
  const token = serviceSession().token();
  if (token) config.headers.set("Authorization", `Bearer ${token}`);
  sentTokens.set(config, token ?? null);
  return config;
});

apiClient.interceptors.response.use(
  (response) => response,
  (error: unknown) => {
    const response = axios.isAxiosError(error) ? error.response : undefined;
    if (response?.status === 401) {
      const config = axios.isAxiosError(error) ? error.config : undefined;
      signOutAfterUnauthorized(
        config ? (sentTokens.get(config) ?? null) : null,
      );
    }
    handleStorageFull(response?.status, response?.data);
    return Promise.reject(error);
  },
);
