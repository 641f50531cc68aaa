// Changes one task a second with the official Node client, for SECONDS
// seconds: each time another task's text.
//   churn-writer.mjs PROJECT COLLECTION SECONDS
import { createRequire } from "node:module";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
const [projectId, collection, seconds] = process.argv.slice(2);
const db = new Firestore({ projectId });
const started = Date.now();
for (let i = 0; i < Number(seconds); i++) {
  const id = "task" + String((i * 7919) % 10000).padStart(5, "0");
  await db.collection(collection).doc(id).update({ text: "Changed " + i });
  const next = started + (i + 1) * 1000;
  await new Promise((r) => setTimeout(r, Math.max(0, next - Date.now())));
}
await db.terminate();
