import { fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { PageHeader } from "./PageHeader";

describe("ConfirmDialog", () => {
  it.each([
    [true, "bg-app-primary"],
    [false, "bg-app-text-secondary"],
  ])(
    "danger=%s colours the confirm button %s; the backdrop does nothing",
    (danger, colour) => {
      const onCancel = vi.fn();
      const onConfirm = vi.fn();
      render(
        <ConfirmDialog
          title="Delete?"
          message={"Line one\nLine two"}
          danger={danger}
          onCancel={onCancel}
          onConfirm={onConfirm}
        />,
      );
      const confirm = screen.getByText("Confirm");
      expect(confirm.className).toContain(colour);
      fireEvent.click(screen.getByTestId("confirm-backdrop"));
      expect(onCancel).not.toHaveBeenCalled();
      fireEvent.click(confirm);
      fireEvent.click(screen.getByText("Cancel"));
      expect(onConfirm).toHaveBeenCalledTimes(1);
      expect(onCancel).toHaveBeenCalledTimes(1);
    },
  );
});

describe("PageHeader", () => {
  it("goes back one history step without onBack", () => {
    render(
      <MemoryRouter initialEntries={["/", "/about"]} initialIndex={1}>
        <Routes>
          <Route path="/" element={<p>home</p>} />
          <Route
            path="/about"
            element={<PageHeader title="About" size={28} />}
          />
        </Routes>
      </MemoryRouter>,
    );
    expect(screen.getByRole("heading", { name: "About" }).className).toContain(
      "text-[28px]",
    );
    fireEvent.click(screen.getByLabelText("Back"));
    expect(screen.getByText("home")).toBeInTheDocument();
  });

  it("calls onBack when given", () => {
    const onBack = vi.fn();
    render(
      <MemoryRouter>
        <PageHeader title="Account" onBack={onBack} />
      </MemoryRouter>,
    );
    fireEvent.click(screen.getByLabelText("Back"));
    expect(onBack).toHaveBeenCalledTimes(1);
  });
});
