// The official Node client as a writer, in a process of its own: N documents
// one after another, PACE milliseconds apart, each stamped "sentAt" with the
// wall clock in microseconds just before it is written.
//   latency-writer.mjs PROJECT COLLECTION N PACE
import { createRequire } from "node:module";

const require = createRequire(process.env.NODE_PATH + "/");
const { Firestore } = require("@google-cloud/firestore");
const [projectId, collection, count, pace] = process.argv.slice(2);
const micros = () => Math.round((performance.timeOrigin + performance.now()) * 1000);
const db = new Firestore({ projectId });
// One write first, so the channel is up before anything is timed.
await db.collection(collection + "-warm").doc("w").set({ w: true });
for (let i = 0; i < Number(count); i++) {
  await db.collection(collection).doc("d" + i).set({ i, sentAt: micros() });
  await new Promise((r) => setTimeout(r, Number(pace)));
}
await db.terminate();
