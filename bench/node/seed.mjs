// Writes N open task documents at once with the official Node client.
//   seed.mjs PROJECT COLLECTION N
import { createRequire } from "node:module";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
const [projectId, collection, count] = process.argv.slice(2);
const db = new Firestore({ projectId });
const writer = db.bulkWriter();
for (let i = 0; i < Number(count); i++) {
  // Shaped as the app writes an open task: every field it sets, due days
  // and today picks spread over the tasks.
  const day = (offset) => new Date(Date.UTC(2026, 10, 15 + offset)).toISOString().slice(0, 10);
  writer.set(db.collection(collection).doc("task" + String(i).padStart(5, "0")), {
    ownerId: "U", createdBy: "U", year: 2026, quarter: 4, done: false, createdAt: 1765000000000 + i,
    text: "Task number " + i, tags: ["work", "q4"], description: "", subtasks: [],
    dueDate: i % 5 ? day((i * 37) % 91 - 30) : null, todayDate: i % 7 ? null : day(0),
    link: null, repeat: "none", priority: null, effort: null, rescheduleCount: 0, todayCount: 0,
    linkVerdict: null, order: 1765000000000 + ((i * 7919) % 100000),
  });
}
await writer.close();
await db.terminate();
