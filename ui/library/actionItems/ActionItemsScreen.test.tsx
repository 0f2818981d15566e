import {
  fireEvent,
  render,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../../session/api/apiClient";
import { useAuthStore } from "../../session/auth/authStore";
import type { ActionItem } from "./actionItemsApi";
import { dayText } from "./actionItemText";
import { ActionItemsScreen } from "./ActionItemsScreen";

let shell: FakeShell;
let items: ActionItem[];
let requested: URL[];

beforeEach(() => {
  shell = installFakeShell();
  requested = [];
  items = [
    {
      id: 1,
      action_item_text: "Send the deck",
      recording_id: 10,
      recording_title: "Kick-off",
      created_at: "2025-03-01T10:00:00Z",
      due_at: null,
    },
    {
      id: 2,
      action_item_text: "Book the room",
      recording_id: 10,
      recording_title: "Kick-off",
      created_at: "2025-03-01T10:00:00Z",
      due_at: null,
    },
    {
      id: 3,
      action_item_text: "Call the client",
      recording_id: 10,
      recording_title: "Kick-off",
      created_at: "2025-03-01T10:00:00Z",
      due_at: null,
    },
  ];
  vi.spyOn(apiClient, "get").mockImplementation(async (path: string) => {
    const url = new URL(path, "http://x");
    requested.push(url);
    const limit = Number(url.searchParams.get("limit"));
    return {
      data: {
        data: {
          items: items.slice(0, limit),
          pagination: {
            current_page: 1,
            total_pages: 1,
            total_items: items.length,
            items_per_page: limit,
            has_next: false,
          },
        },
      },
    };
  });
  useAuthStore.setState({ token: "t", user: { id: 1, name: "Ada" } });
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
  useAuthStore.setState({ token: null, user: null });
});

function draw(entry = "/action-items") {
  const client = new QueryClient({
    defaultOptions: { queries: { retry: false } },
  });
  render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={[entry]}>
        <Routes>
          <Route path="/action-items" element={<ActionItemsScreen />} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
  return client;
}

describe("ActionItemsScreen", () => {
  it.each([
    ["/action-items?bucket=overdue", "Overdue"],
    ["/action-items?bucket=done", "Pending"],
  ])("%s opens on %s", async (entry, tab) => {
    draw(entry);
    const selected = await screen.findByRole("tab", { selected: true });
    expect(selected.getAttribute("aria-label")).toMatch(
      new RegExp(`^${tab} action items`),
    );
  });

  it("counts each bucket, never sends user ids for a non-administrator, and asks Due Today as today's dates", async () => {
    draw();
    await screen.findByRole("tab", { name: "Pending action items, 3" });
    expect(requested.every((u) => !u.searchParams.has("user_ids"))).toBe(true);
    fireEvent.click(
      screen.getByRole("button", {
        name: "Filter Pending action items by due date",
      }),
    );
    fireEvent.click(screen.getByRole("button", { name: "Due Today" }));
    requested = [];
    fireEvent.click(screen.getByRole("button", { name: "Apply Filter" }));
    await screen.findByRole("button", { name: "Clear filter Due Today" });
    const today = dayText(new Date());
    await waitFor(() => {
      const pending = requested.filter(
        (u) => u.searchParams.get("bucket") === "pending",
      );
      expect(pending.length).toBeGreaterThanOrEqual(2);
      for (const u of pending) {
        expect(u.searchParams.get("from_date")).toBe(today);
        expect(u.searchParams.get("to_date")).toBe(today);
      }
    });
  });

  it("completes the selected items at once and reports the first failure", async () => {
    const post = vi
      .spyOn(apiClient, "post")
      .mockImplementation(async (path: string) => {
        if (path.startsWith("/action-items/1/")) throw new Error("");
        if (path.startsWith("/action-items/2/"))
          throw new Error("Item 2 is locked");
        return { data: { data: {} } };
      });
    draw();
    fireEvent.click(
      await screen.findByRole("button", {
        name: "Kick-off, 3 pending action items",
      }),
    );
    const group = screen.getByTestId("action-group-10");
    expect(
      within(group).getByRole("button", {
        name: "Select action items to mark as complete",
      }),
    ).toHaveProperty("disabled", true);
    fireEvent.click(
      within(group).getByRole("button", { name: "Select all 3 action items" }),
    );
    fireEvent.click(
      within(group).getByRole("button", {
        name: "mark as complete 3 action items",
      }),
    );
    expect(await screen.findByRole("alert")).toHaveProperty(
      "textContent",
      "2 item(s) could not be updated.",
    );
    expect(post.mock.calls.map((c) => c[0]).sort()).toEqual([
      "/action-items/1/complete",
      "/action-items/2/complete",
      "/action-items/3/complete",
    ]);
    expect(post).toHaveBeenCalledWith("/action-items/3/complete", {
      completion_note: "",
    });
    expect(
      within(group).getByRole("button", {
        name: "Select action items to mark as complete",
      }),
    ).toBeTruthy();
  });

  it("keeps the loaded groups when a re-read of the list fails", async () => {
    const client = draw();
    await screen.findByRole("button", {
      name: "Kick-off, 3 pending action items",
    });
    const get = vi.mocked(apiClient.get);
    get.mockRejectedValue(new Error("offline"));
    await client.refetchQueries({ queryKey: ["action-items-list"] });
    await waitFor(() =>
      expect(
        client
          .getQueryCache()
          .findAll({ queryKey: ["action-items-list"] })
          .map((q) => q.state.status),
      ).toEqual(["error"]),
    );
    expect(screen.queryByText("Couldn't load action items")).toBeNull();
    expect(
      screen.getByRole("button", { name: "Kick-off, 3 pending action items" }),
    ).toBeTruthy();
  });

  it("shows the list's failure in place of the groups when its first page fails", async () => {
    vi.mocked(apiClient.get).mockRejectedValue(new Error("offline"));
    draw();
    await screen.findByText("Couldn't load action items");
  });
});
