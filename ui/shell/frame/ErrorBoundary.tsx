import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  children: ReactNode;
}

interface State {
  error: Error | null;
}

/** Catches a failure while drawing and offers to draw the page again. */
export class ErrorBoundary extends Component<Props, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("[error-boundary]", error, info.componentStack);
  }

  override render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="flex min-h-screen flex-col items-center justify-center gap-4 bg-app-bg p-8 text-center">
        <h1 className="text-xl font-semibold text-app-text">
          Something went wrong
        </h1>
        <p className="max-w-md text-sm text-app-text-secondary">
          {error.message}
        </p>
        <button
          type="button"
          className="rounded-lg bg-app-primary px-4 py-2 font-medium text-white hover:bg-app-primary-dark"
          onClick={() => this.setState({ error: null })}
        >
          Try again
        </button>
      </div>
    );
  }
}
