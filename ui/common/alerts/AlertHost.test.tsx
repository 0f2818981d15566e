import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { AlertHost } from "./AlertHost";
import { dismissAlert, showAlert, useAlertStore } from "./alertStore";

beforeEach(() => useAlertStore.setState({ queue: [] }));

function push(
  title: string,
  buttons: Parameters<typeof showAlert>[0]["buttons"] = [],
) {
  act(() =>
    showAlert({ type: "info", title, message: `${title} text`, buttons }),
  );
}

describe("alert queue", () => {
  it("gives increasing ids that survive dismissals; unknown ids change nothing", () => {
    showAlert({ type: "info", title: "a", message: "", buttons: [] });
    showAlert({ type: "info", title: "a", message: "", buttons: [] });
    const [first, second] = useAlertStore.getState().queue;
    expect(second.id).toBeGreaterThan(first.id);
    dismissAlert(first.id);
    dismissAlert(9999);
    showAlert({ type: "info", title: "c", message: "", buttons: [] });
    const ids = useAlertStore.getState().queue.map((a) => a.id);
    expect(ids).toHaveLength(2);
    expect(ids[1]).toBeGreaterThan(second.id);
  });
});

describe("AlertHost", () => {
  it("draws nothing for an empty queue", () => {
    const { container } = render(<AlertHost />);
    expect(container).toBeEmptyDOMElement();
  });

  it("shows alerts one at a time in order; a backdrop click dismisses the head", () => {
    render(<AlertHost />);
    push("First");
    push("Second");
    push("Third");
    expect(
      screen.getByRole("alertdialog", { name: "First" }),
    ).toBeInTheDocument();
    expect(screen.queryByText("Second")).toBeNull();
    fireEvent.click(screen.getByRole("alertdialog", { name: "First" }));
    expect(screen.getByText("First")).toBeInTheDocument();
    fireEvent.click(screen.getByTestId("alert-backdrop"));
    expect(
      screen.getByRole("alertdialog", { name: "Second" }),
    ).toBeInTheDocument();
  });

  it("a button dismisses before its action runs, so an alert it pushes queues behind the others", () => {
    render(<AlertHost />);
    const order: string[] = [];
    push("Ask", [
      {
        label: "Go",
        style: "primary",
        onClick: () => {
          order.push(
            useAlertStore
              .getState()
              .queue.map((a) => a.title)
              .join(","),
          );
          showAlert({
            type: "success",
            title: "Pushed",
            message: "",
            buttons: [],
          });
        },
      },
      { label: "Later" },
    ]);
    push("Waiting");
    expect(screen.getByText("Later")).toHaveAttribute(
      "data-style",
      "secondary",
    );
    fireEvent.click(screen.getByText("Go"));
    expect(order).toEqual(["Waiting"]);
    expect(useAlertStore.getState().queue.map((a) => a.title)).toEqual([
      "Waiting",
      "Pushed",
    ]);
    expect(
      screen.getByRole("alertdialog", { name: "Waiting" }),
    ).toBeInTheDocument();
  });

  it("a button without an action only dismisses", () => {
    render(<AlertHost />);
    push("One", [{ label: "OK" }]);
    fireEvent.click(screen.getByText("OK"));
    expect(useAlertStore.getState().queue).toHaveLength(0);
  });
});
