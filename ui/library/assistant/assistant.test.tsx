import {
  act,
  fireEvent,
  render,
  screen,
  waitFor,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeShell,
  type FakeShell,
} from "../../native/testing/fakeShell";
import { apiClient } from "../../session/api/apiClient";
import { useAuthStore } from "../../session/auth/authStore";
import { AskTavroPanel } from "./AskTavroPanel";
import { AssistantMarkdown } from "./AssistantMarkdown";

let shell: FakeShell;
let opened: string[];
beforeEach(() => {
  shell = installFakeShell();
  opened = [];
  shell.answers.set("opener|open_url", (args) => {
    opened.push(String(args.url));
    return null;
  });
  useAuthStore.setState({ token: "t", user: { id: 1, name: "" } });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  shell.restore();
  vi.restoreAllMocks();
  useAuthStore.setState({ token: null, user: null });
});

describe("AssistantMarkdown", () => {
  it("draws tables, lists, code and headings with the program's styles", () => {
    const { container } = render(
      <AssistantMarkdown
        text={
          "# Recap\n\n| Owner | Task |\n|---|---|\n| Ada | Deck |\n\n- one\n- two\n\n1. first\n\n`inline` and\n\n```\nblock\n```"
        }
      />,
    );
    const heading = screen.getByText("Recap");
    expect(heading.tagName).toBe("P");
    expect(heading.style.fontSize).toBe("20px");
    expect(heading.style.fontWeight).toBe("800");
    const table = container.querySelector("table")!;
    expect(table.parentElement!.style.overflowX).toBe("auto");
    expect(container.querySelector("th")!.textContent).toBe("Owner");
    expect(container.querySelector("td")!.style.border).toContain("1px solid");
    expect(container.querySelector("ul")!.style.listStyleType).toBe("disc");
    expect(container.querySelector("ol")!.style.listStyleType).toBe("decimal");
    expect(container.querySelector("pre code")!.textContent).toBe("block\n");
  });

  it("shows raw HTML as text and never builds elements from it", () => {
    const { container } = render(
      <AssistantMarkdown
        text={'Hi <img src=x onerror="alert(1)"> <b>bold</b>'}
      />,
    );
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector("b")).toBeNull();
    expect(container.textContent).toContain("<b>bold</b>");
  });

  it.each([
    ["[site](https://example.org/a)", "https://example.org/a"],
    ["[mail](mailto:a@example.org)", "mailto:a@example.org"],
    ["[bad](javascript:alert(1))", null],
    ["[bad](file:///etc/passwd)", null],
  ])("%s opens %s through the shell", async (text, expected) => {
    render(<AssistantMarkdown text={text} />);
    fireEvent.click(screen.getByText(/^(site|mail|bad)$/));
    await Promise.resolve();
    expect(opened).toEqual(expected ? [expected] : []);
  });
});

describe("AskTavroPanel", () => {
  it("indexes once on opening and sends the history of earlier turns", async () => {
    const post = vi
      .spyOn(apiClient, "post")
      .mockImplementation(async (path: string, body: unknown) => {
        if (path === "/agent/create-vector-db")
          return { data: { data: { collection_name: "c-1" } } };
        const query = (body as { query: string }).query;
        return { data: { data: { answer: `**answer to** ${query}` } } };
      });
    render(
      <AskTavroPanel
        recordingTitle="Kick-off"
        segments={[{ text: "hello", start: 0, end: 1 }]}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: /Ask Tavro/ }));
    await waitFor(() =>
      expect(post).toHaveBeenCalledWith(
        "/agent/create-vector-db",
        expect.anything(),
      ),
    );
    const input = screen.getByPlaceholderText("Ask a question…");
    fireEvent.change(input, { target: { value: " first " } });
    fireEvent.keyDown(input, { key: "Enter" });
    await screen.findByText("first", { selector: "p" });
    fireEvent.change(input, { target: { value: "second" } });
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    await screen.findByText("second", { selector: "p" });
    const chats = post.mock.calls
      .filter((c) => c[0] === "/agent/chat")
      .map((c) => c[1]);
    expect(chats[0]).toEqual({
      query: "first",
      collection_name: "c-1",
      conversation_history: [],
      use_rag: true,
    });
    expect(chats[1]).toEqual({
      query: "second",
      collection_name: "c-1",
      conversation_history: [
        { role: "user", content: "first" },
        { role: "assistant", content: "**answer to** first" },
      ],
      use_rag: true,
    });
    expect(
      post.mock.calls.filter((c) => c[0] === "/agent/create-vector-db"),
    ).toHaveLength(1);
  });

  it("indexing ends with its answer, and a screen drawing again with the same transcript does not start it over", async () => {
    let finish!: (value: unknown) => void;
    const post = vi
      .spyOn(apiClient, "post")
      .mockImplementation(
        () => new Promise((resolve) => (finish = resolve)) as never,
      );
    const panel = () => (
      <AskTavroPanel
        recordingTitle="Kick-off"
        segments={[{ text: "hello", start: 0, end: 1 }]}
        defaultOpen
      />
    );
    const { rerender } = render(panel());
    await waitFor(() => expect(post).toHaveBeenCalledTimes(1));
    rerender(panel());
    rerender(panel());
    finish({ data: { data: { collection_name: "c-1" } } });
    await waitFor(() =>
      expect(screen.queryByText("Reading the transcript…")).toBeNull(),
    );
    expect(post).toHaveBeenCalledTimes(1);
  });

  it("never indexes without segments; a failed question leaves no trace and returns to the input", async () => {
    const post = vi
      .spyOn(apiClient, "post")
      .mockRejectedValue(new Error("Model busy"));
    render(<AskTavroPanel recordingTitle="Empty" segments={[]} defaultOpen />);
    const input = screen.getByPlaceholderText("Ask a question…");
    fireEvent.change(input, { target: { value: "why?" } });
    fireEvent.keyDown(input, { key: "Enter", shiftKey: true });
    expect(post).not.toHaveBeenCalled();
    expect(input).toHaveProperty("value", "why?");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(await screen.findByText("Model busy")).toBeTruthy();
    expect(input).toHaveProperty("value", "why?");
    expect(
      screen.getByTestId("ask-tavro-messages").querySelectorAll("[data-role]"),
    ).toHaveLength(0);
    expect(post).toHaveBeenCalledTimes(1);
    expect(post).toHaveBeenCalledWith("/agent/chat", {
      query: "why?",
      conversation_history: [],
      use_rag: false,
    });
  });

  it("gives a user without a name the letter U", async () => {
    vi.spyOn(apiClient, "post").mockResolvedValue({
      data: { data: { answer: "ok" } },
    });
    render(<AskTavroPanel recordingTitle="x" segments={[]} defaultOpen />);
    const input = screen.getByPlaceholderText("Ask a question…");
    fireEvent.change(input, { target: { value: "hi" } });
    await act(async () => fireEvent.keyDown(input, { key: "Enter" }));
    await screen.findByText("ok");
    const userRow = screen
      .getByTestId("ask-tavro-messages")
      .querySelector("[data-role=user]")!;
    expect(userRow.textContent).toContain("U");
  });
});
