import { useEffect, useMemo } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { HashRouter } from "react-router-dom";
import { currentWindowLabel } from "../native/window";
import { queryClient } from "../session/api/queryClient";
import { SigningOutNotice } from "../session/auth/SigningOutNotice";
import { EnterpriseStorageGate } from "../session/storageGate/EnterpriseStorageGate";
import { AlertHost } from "../common/alerts/AlertHost";
import { ErrorBoundary } from "./frame/ErrorBoundary";
import {
  FrameServicesContext,
  defaultFrameServices,
  type FrameServices,
} from "./frame/frameServices";
import { RecordingRedirect } from "./frame/RecordingRedirect";
import { AppRoutes, type ScreenTable } from "./frame/routes";
import { appScreens } from "./frame/screens";
import { runWindowStartup, type StartupHooks } from "./frame/startup";
import { pageTestMode } from "../native/testHooks";
import { RenderFaultProbe } from "./pageTestHooks";

export interface AppRootProps {
  screens?: Partial<ScreenTable>;
  startup?: StartupHooks;
  services?: Partial<FrameServices>;
}

/** The page's root in every window: start-up, providers, always-present pieces and routes. */
export function AppRoot({ screens, startup = {}, services }: AppRootProps) {
  const label = currentWindowLabel();
  const isMain = label === "main";
  const table = useMemo(() => ({ ...appScreens, ...screens }), [screens]);
  const frame = useMemo(
    () => ({
      ...defaultFrameServices,
      storageGate: <EnterpriseStorageGate />,
      ...services,
    }),
    [services],
  );

  useEffect(() => {
    runWindowStartup(label, startup);
    // Start-up runs once per page; later prop changes do not restart it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <ErrorBoundary>
      <QueryClientProvider client={queryClient}>
        <FrameServicesContext.Provider value={frame}>
          <HashRouter>
            <RecordingRedirect />
            {isMain && (
              <>
                {frame.storageGate}
                <SigningOutNotice />
                <AlertHost />
              </>
            )}
            <AppRoutes screens={table} />
            {pageTestMode() && <RenderFaultProbe />}
          </HashRouter>
        </FrameServicesContext.Provider>
      </QueryClientProvider>
    </ErrorBoundary>
  );
}
