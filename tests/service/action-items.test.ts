// @vitest-environment node
import { describe, expect, it } from "vitest";
import { SEED_EMAILS } from "./state/seeds";
import { dig, useStandIn } from "./test-support";

const get = useStandIn();

async function seed(email: string, items: Record<string, unknown>[]) {
  const res = await get().call("POST", "/__test/action-items", {
    body: { email, items },
  });
  expect(res.status).toBe(200);
}

async function list(token: string, query: string) {
  const res = await get().call("GET", `/api/action-items?${query}`, { token });
  return { status: res.status, body: res.body };
}

const texts = (body: unknown) =>
  (dig(body, "data", "items") as { action_item_text: string }[]).map(
    (i) => i.action_item_text,
  );

describe("action items", () => {
  it("sorts items into buckets, filters by due day and pages", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    await seed(SEED_EMAILS.individual, [
      { text: "past", due_at: "2020-01-02T10:00:00Z" },
      { text: "future", due_at: "2999-05-01T10:00:00Z" },
      { text: "undated" },
      { text: "done", completed_at: "2025-01-01T00:00:00Z" },
    ]);
    expect(
      texts((await list(token, "bucket=pending&page=1&limit=50")).body),
    ).toEqual(["future", "undated"]);
    expect(
      texts((await list(token, "bucket=overdue&page=1&limit=50")).body),
    ).toEqual(["past"]);
    expect(
      texts((await list(token, "bucket=completed&page=1&limit=50")).body),
    ).toEqual(["done"]);
    expect(
      texts(
        (
          await list(
            token,
            "bucket=pending&page=1&limit=50&from_date=2999-05-01&to_date=2999-05-01",
          )
        ).body,
      ),
    ).toEqual(["future"]);
    const first = (await list(token, "bucket=pending&page=1&limit=1")).body;
    expect(dig(first, "data", "pagination")).toMatchObject({
      total_items: 2,
      has_next: true,
      current_page: 1,
    });
    expect((await list(token, "bucket=later&page=1&limit=50")).status).toBe(
      400,
    );
  });

  it("completes and reopens an item", async () => {
    const { token } = await get().signIn(SEED_EMAILS.individual);
    await seed(SEED_EMAILS.individual, [
      { text: "call", due_at: "2020-01-02T10:00:00Z" },
    ]);
    const id = (
      dig(
        (await list(token, "bucket=overdue&page=1&limit=5")).body,
        "data",
        "items",
      ) as { id: number }[]
    )[0]!.id;
    const done = await get().call("POST", `/api/action-items/${id}/complete`, {
      token,
      body: { completion_note: "" },
    });
    expect(dig(done.body, "data", "completed_late")).toBe(true);
    expect(
      texts((await list(token, "bucket=completed&page=1&limit=5")).body),
    ).toEqual(["call"]);
    const back = await get().call("POST", `/api/action-items/${id}/reopen`, {
      token,
      body: { reopen_reason: "" },
    });
    expect(dig(back.body, "data", "reopened_by_email")).toBe(
      SEED_EMAILS.individual,
    );
    expect(
      texts((await list(token, "bucket=overdue&page=1&limit=5")).body),
    ).toEqual(["call"]);
  });

  it("lets an administrator see a member's items but no one else's", async () => {
    const admin = await get().signIn(SEED_EMAILS.enterpriseAdmin);
    const member = await get().signIn(SEED_EMAILS.enterpriseMember);
    const individual = await get().signIn(SEED_EMAILS.individual);
    await seed(SEED_EMAILS.enterpriseMember, [{ text: "member task" }]);
    const memberId = member.user.id as number;
    expect(
      texts(
        (
          await list(
            admin.token,
            `bucket=pending&page=1&limit=5&user_ids=${memberId}`,
          )
        ).body,
      ),
    ).toEqual(["member task"]);
    expect(
      (
        await list(
          individual.token,
          `bucket=pending&page=1&limit=5&user_ids=${memberId}`,
        )
      ).status,
    ).toBe(403);
    const directory = await get().call("GET", "/api/enterprise/members", {
      token: admin.token,
    });
    expect(dig(directory.body, "data", "success")).toBe(true);
    const notAdmin = await get().call("GET", "/api/enterprise/members", {
      token: member.token,
    });
    expect(dig(notAdmin.body, "data", "success")).toBe(false);
  });
});
