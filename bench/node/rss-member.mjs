// The member of bench/rss-10k.sh, through the official Node client and the
// identity emulator's REST API:
//   rss-member.mjs seed AUTH_HOST PROJECT OPEN DONE
//     signs a member up, gives them an org and OPEN open tasks of this quarter
//     (some overdue, some due today) and DONE finished in the last days;
//     prints one JSON line: uid, email, idToken, refreshToken, expiresIn
//   rss-member.mjs churn PROJECT OPEN SECONDS
//     renames one open task per second for SECONDS seconds, a different one
//     each time; prints one line per minute
//   rss-member.mjs listen PROJECT UID
//     holds the listeners the signed-in app holds for the member (open tasks
//     of the quarter, those finished in its window, open agent messages, the
//     org's check-ins of the quarter) until it is ended; prints
//     "listening open=N done=M" once each has its first snapshot
// Needs NODE_PATH (the peers' node_modules), FIRESTORE_EMULATOR_HOST and
// METADATA_SERVER_DETECTION=none.
import { createRequire } from "node:module";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore, Timestamp } = require("@google-cloud/firestore");
const [command, ...args] = process.argv.slice(2);

// Days as the app compares them: local "yyyy-MM-dd".
const day = (offset) => {
  const d = new Date();
  d.setDate(d.getDate() + offset);
  const two = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
};
const taskId = (prefix, i) => prefix + String(i).padStart(5, "0");
const tagPool = ["eng", "design", "growth", "ops", "hiring", "support", "docs", "data", "sales", "legal"];

async function seed(auth, projectId, openCount, doneCount) {
  const email = `rss-${Date.now()}@example.com`;
  const reply = await fetch(`http://${auth}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=demo-key`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: "rss-bench-42", displayName: "Sam Sample", returnSecureToken: true }),
  });
  const account = await reply.json();
  if (!account.localId) throw new Error(`sign-up failed: ${JSON.stringify(account)}`);
  const uid = account.localId;

  const db = new Firestore({ projectId });
  const now = new Date();
  const year = now.getFullYear(), quarter = Math.floor(now.getMonth() / 3) + 1;
  const org = db.doc("orgs/sample");
  await org.set({ name: "Sample Org" });
  await org.collection("members").doc(uid).set({ role: "member", email });
  const tasks = org.collection("personalTasks");
  const writer = db.bulkWriter();
  for (let i = 0; i < openCount; i++) {
    const task = {
      ownerId: uid, createdBy: uid, year, quarter, done: false, repeat: "none", order: i,
      createdAt: Timestamp.now(), text: `Task ${i} of the quarter: review the numbers and send them on`,
      tags: i % 3 ? [tagPool[i % tagPool.length]] : [],
    };
    if (i % 5) task.dueDate = day((i % 90) - 30);
    if (i % 11 === 0) task.description = `Notes for task ${i}`;
    writer.set(tasks.doc(taskId("t", i)), task);
  }
  for (let i = 0; i < doneCount; i++) {
    writer.set(tasks.doc(taskId("d", i)), {
      ownerId: uid, createdBy: uid, year, quarter, done: true, repeat: "none", order: i,
      createdAt: Timestamp.now(), text: `Finished task ${i}`, tags: [],
      doneAt: now.getTime() - (i + 1) * 3600 * 1000,
    });
  }
  await writer.close();
  await db.terminate();
  console.log(JSON.stringify({
    uid, email, idToken: account.idToken, refreshToken: account.refreshToken, expiresIn: Number(account.expiresIn),
  }));
}

async function churn(projectId, openCount, seconds) {
  const db = new Firestore({ projectId });
  const tasks = db.doc("orgs/sample").collection("personalTasks");
  const started = Date.now();
  for (let n = 0; n < seconds; n++) {
    const i = (n * 7919) % openCount;
    await tasks.doc(taskId("t", i)).update({ text: `Task ${i} of the quarter, renamed at change ${n}` });
    if ((n + 1) % 60 === 0) console.log(`churn: ${n + 1} changes`);
    const wait = started + (n + 1) * 1000 - Date.now();
    if (wait > 0) await new Promise((done) => setTimeout(done, wait));
  }
  await db.terminate();
}

async function listen(projectId, uid) {
  const db = new Firestore({ projectId });
  const org = db.doc("orgs/sample");
  const now = new Date();
  const year = now.getFullYear(), quarter = Math.floor(now.getMonth() / 3) + 1;
  const mine = org.collection("personalTasks").where("ownerId", "==", uid)
    .where("year", "==", year).where("quarter", "==", quarter);
  // The finished tasks' window, as the app's: six weeks back from today's start.
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const queries = [
    mine.where("done", "==", false),
    mine.where("done", "==", true).where("doneAt", ">=", today - 3628800000).orderBy("doneAt"),
    org.collection("agentMessages").where("toUserId", "==", uid).where("status", "==", "open"),
    db.collection("checkins").where("orgId", "==", "sample").where("year", "==", year).where("quarter", "==", quarter),
  ];
  const sizes = await Promise.all(queries.map((query) => new Promise((resolve, reject) => {
    query.onSnapshot((snapshot) => resolve(snapshot.size), reject);
  })));
  console.log(`listening open=${sizes[0]} done=${sizes[1]}`);
  await new Promise(() => {});
}

const run = command === "seed"
  ? seed(args[0], args[1], Number(args[2]), Number(args[3]))
  : command === "churn"
    ? churn(args[0], Number(args[1]), Number(args[2]))
    : command === "listen"
      ? listen(args[0], args[1])
      : Promise.reject(new Error(
        "usage: rss-member.mjs seed AUTH PROJECT OPEN DONE | churn PROJECT OPEN SECONDS | listen PROJECT UID"));
run.catch((error) => { console.error(error.message || error); process.exit(1); });
