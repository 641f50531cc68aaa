// Writes N documents with the official Node client, one after another, and
// measures how long its own listener takes to see each (milliseconds).
//   latency.mjs PROJECT COLLECTION N
import { createRequire } from "node:module";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
const [projectId, collection, count] = process.argv.slice(2);
const db = new Firestore({ projectId });
const seen = new Map();
let waiting = null;
const unsubscribe = db.collection(collection).onSnapshot((snapshot) => {
  const now = Date.now();
  for (const change of snapshot.docChanges()) {
    const data = change.doc.data();
    if (change.type === "added" && !seen.has(data.i)) {
      seen.set(data.i, now - data.sentAt);
      if (waiting && waiting.i === data.i) waiting.resolve();
    }
  }
});
await new Promise((r) => setTimeout(r, 1000));
for (let i = 0; i < Number(count); i++) {
  const arrived = new Promise((resolve) => { waiting = { i, resolve }; });
  await db.collection(collection).doc("d" + i).set({ i, sentAt: Date.now() });
  await arrived;
  await new Promise((r) => setTimeout(r, 30));
}
unsubscribe();
await db.terminate();
console.log(JSON.stringify([...seen.values()]));
