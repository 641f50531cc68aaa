// Writes N task documents at once with the official Node client.
//   seed.mjs PROJECT COLLECTION N
import { createRequire } from "node:module";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
const [projectId, collection, count] = process.argv.slice(2);
const db = new Firestore({ projectId });
const writer = db.bulkWriter();
for (let i = 0; i < Number(count); i++) {
  writer.set(db.collection(collection).doc("task" + String(i).padStart(5, "0")), {
    ownerId: "U", year: 2026, quarter: 4, done: false, createdAt: 1765000000000 + i,
    text: "Task number " + i, tags: ["work", "q4"],
  });
}
await writer.close();
await db.terminate();
